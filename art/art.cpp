#include "art/art.h"

namespace virla::art {

void install() {}

}  // namespace virla::art
