#include "game/ui/admin_panel.h"

#include "core/util/log.h"
#include "game/ui/ui_theme.h"

namespace virla {

AdminPanel::AdminPanel() : CanvasLayer("AdminPanel", LAYER) {}

void AdminPanel::open() {
    if (open_) return;
    open_ = true;
    refresh();
    UiTheme::play("click");
    log::info("[admin] panel de prueba abierto");
}

}  // namespace virla
