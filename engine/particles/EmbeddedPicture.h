#pragma once
// Pictures carried inside particle descriptions: base64 text of a PNG, usually gzip-compressed.
#include <optional>
#include <string_view>

#include "engine/render/Texture.h"

namespace engine {

// Empty when the text is not valid base64, the gzip stream is broken, or the picture does not decode.
std::optional<Image> decodeEmbeddedPicture(std::string_view base64);

}  // namespace engine
