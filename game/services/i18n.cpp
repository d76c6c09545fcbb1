/*
 * Passes a text through the running language service, or returns it unchanged.
 */
#include "game/services/i18n.h"

#include "game/services/lang.h"

namespace virla {

std::string I18n::t(const std::string& text) {
    return Lang::instance ? Lang::instance->translate(text) : text;
}

}  // namespace virla
