#include "game/services/cloud_saves.h"

namespace virla {

CloudSaves* CloudSaves::instance = nullptr;

// No backend is wired in yet: a signed-in account has nowhere to send to either.
void CloudSaves::upload(int index) {
    if (index < 0 || !logged_in()) return;
}

void CloudSaves::forget(int index) {
    if (index < 0 || !logged_in()) return;
}

}  // namespace virla
