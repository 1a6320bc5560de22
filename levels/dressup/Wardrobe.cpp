/*
 * Decides what a tool press means, without touching sprites or sounds: choose() advances a
 * counter, sets a flag and reports the outcome in a Choice. State is written through the slot
 * pointers, so it belongs to whoever supplied them.
 */
#include "levels/dressup/Wardrobe.h"

#include <algorithm>

namespace dressup {

const char* praiseFor(int counter) {
    switch (counter) {
        case 1:
        case 3: return "sounds/WOW.wav";
        case 2:
        case 4: return "sounds/awesome.wav";
        default: return "sounds/15 - Fabulous.wav";
    }
}

// Uses the shortest of the tables, at most five rows. Rules and categories are referenced, not
// copied, so they must outlive the wardrobe.
Wardrobe::Wardrobe(const Rules& rules, std::span<const Category> categories, std::span<const Slot> slots)
    : rules_(rules), categories_(categories), count_(std::min({categories.size(), slots.size(), slots_.size()})) {
    std::copy_n(slots.begin(), count_, slots_.begin());
}

Choice Wardrobe::choose(std::size_t k) {
    Choice result;
    if (k >= count_) return result;
    int& counter = *slots_[k].counter;
    if (rules_.praise) result.praise = praiseFor(counter);
    if (rules_.faceRule && counter == categories_[k].threshold) {
        result.faceChanged = true;
        result.face = rules_.thresholdFace;
    }
    // All tests use the counter before it moves: 3 leads to picture 4, while 5 wraps through 0 to
    // picture 1.
    if (counter == kPictures) {
        if (rules_.faceRule) {
            result.faceChanged = true;
            result.face = Face::Happy;
        }
        counter = 0;
    }
    *slots_[k].flag = kChosen;
    ++counter;
    result.picture = counter;
    result.completes = allChosen();
    return result;
}

bool Wardrobe::allChosen() const {
    for (std::size_t i = 0; i < count_; ++i)
        if (*slots_[i].flag != kChosen) return false;
    return count_ > 0;
}

void Wardrobe::markComplete() {
    if (rules_.marker >= 0 && static_cast<std::size_t>(rules_.marker) < count_)
        *slots_[static_cast<std::size_t>(rules_.marker)].flag = kMarked;
}

}  // namespace dressup
