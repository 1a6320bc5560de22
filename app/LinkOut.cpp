/*
 * Hands the link to the gate as a call-back that owns copies of both strings, since it runs after
 * this function returned.
 */
#include "app/LinkOut.h"

#include <string>

#include "app/ParentalGate.h"
#include "engine/platform/Engine.h"

void openBehindGate(engine::Layer* screen, const char* address, const char* page, OpenAddress javaOpen) {
    if (!address) return;
    ParentalGate::open(screen, [&eng = screen->engine(), address = std::string(address), page = std::string(page), javaOpen] {
        javaOpen(address.c_str());
        if (auto& open = eng.openPage) open(page);
    });
}
