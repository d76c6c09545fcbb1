// The main menu after a cloud sync: slots that came down are read again.
#include "game/services/cloud_saves.h"
#include "game/services/online.h"
#include "menu_fixture.h"

namespace virla::test {
namespace {

class MenuAfterSync : public MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        online.token = "acceso";  // a held session; the backend is the table below
        online.user_id = "u-1";
        cloud.attach(&online, state, registry);
        cloud.rest = [this](const std::string& method, const std::string&, const Json&, const std::string&,
                            std::function<void(const CloudSaves::Answer&)> done) {
            if (method == "GET") done({200, rows});
            else done({201, Json()});
        };
        CloudSaves::instance = &cloud;
    }
    void TearDown() override {
        CloudSaves::instance = nullptr;
        MenuFixture::TearDown();
    }
    Json row(int number, const std::string& name, int64_t revision) {
        return {{"ranura", number}, {"guardada", revision}, {"datos", state->make_character(name, "gatito")->to_dict()}};
    }

    Online online;
    CloudSaves cloud;
    Json rows = Json::array();
};

TEST_F(MenuAfterSync, ReloadsOnlyWhenSomethingCameDown) {
    save(0, "Miso");
    open_menu();
    cloud.sync();  // only an upload: the slots on screen are still right
    frames(2);
    EXPECT_TRUE(changed_to.empty());
    rows = Json::array({row(3, "Tizón", 2000)});
    cloud.sync();
    frames(2);
    ASSERT_TRUE(state->has_slot(2));
    EXPECT_EQ(changed_to, std::vector<std::string>{GameState::MENU});
}

}  // namespace
}  // namespace virla::test
