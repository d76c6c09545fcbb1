// The test panel's players page against the server: loading, paging, adding and removing
// addresses of the allow-list, and what a signed-out or non-administrator account is told.
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/popup_menu.h"
#include "game/style/ui_theme.h"
#include "game/ui/admin_panel.h"
#include "online_fixture.h"

namespace virla::online_test {
namespace {

class PlayersPage : public OnlineServerTest {
protected:
    void SetUp() override {
        OnlineServerTest::SetUp();
        if (HasFatalFailure()) return;
        add_account("jefa@virla.test", "clave-secreta", true);
        add_account("ana@virla.test", "clave-secreta");
        d = device();
        Online::instance = &d->online;
        UiTheme::cue_played = [this](const std::string& cue) { cues.push_back(cue); };
        panel = tree.root()->add_child(std::make_unique<AdminPanel>());
        tree.frame(1.0 / 60.0);
    }
    void TearDown() override {
        UiTheme::cue_played = nullptr;
        Online::instance = nullptr;
        if (panel) panel->free_now();
        d.reset();
        OnlineServerTest::TearDown();
    }
    // Invites `count` addresses, added in order.
    void invite(int count) {
        for (int i = 0; i < count; ++i) {
            char mail[64];
            std::snprintf(mail, sizeof mail, "p%02d@virla.test", i);
            ASSERT_TRUE(db_->exec("INSERT INTO virla_invitados (email, nombre, agregado) VALUES ($1, $2, $3)",
                                  {mail, i % 2 ? "" : "Jugadora", "2026-01-" + std::to_string(10 + i)})
                            .ok);
        }
    }
    // Opens the panel on its players page and waits for the list.
    void show_page() {
        panel->tabs()->set_current_tab(3);
        panel->open();
        wait_loaded();
    }
    void wait_loaded() {
        EXPECT_TRUE(pump([&] { return panel->players_note()->text() != "Cargando…"; }));
        tree.frame(1.0 / 60.0);
    }
    std::vector<std::string> rows() const {
        std::vector<std::string> out;
        for (const auto& [text, remove] : panel->player_rows()) out.push_back(text->text());
        return out;
    }
    void press(const std::string& text) {
        Button* b = panel->button(text);
        ASSERT_NE(b, nullptr) << text;
        b->press();
    }

    SceneTree tree;
    std::unique_ptr<Device> d;
    AdminPanel* panel = nullptr;
    std::vector<std::string> cues;
};

TEST_F(PlayersPage, SignedOutItAsksForAnAccountAndTheBackendRefuses) {
    show_page();
    EXPECT_EQ(panel->players_note()->text(), "Iniciá sesión en Jugar juntos (O) con una cuenta de admin.");
    EXPECT_EQ(panel->players_page_label()->text(), "Página 1 de 1");
    EXPECT_TRUE(rows().empty());
    panel->mail_field()->set_text("amiga@virla.test");
    cues.clear();
    press("Sumar");
    EXPECT_TRUE(pump([&] { return !cues.empty(); }));
    EXPECT_EQ(panel->players_note()->text(), "No se pudo (401): ¿sos admin?");
    EXPECT_EQ(cues, std::vector<std::string>{"error"});
    EXPECT_EQ(panel->mail_field()->text(), "amiga@virla.test");  // kept for another try
}

TEST_F(PlayersPage, AnAdministratorPagesAddsAndRemoves) {
    invite(11);
    ASSERT_EQ(d->login("jefa@virla.test"), "");
    show_page();
    // Eleven invited and the two players: thirteen, three pages, the last with one row.
    EXPECT_EQ(panel->players_note()->text(), "13 pueden entrar. Los nuevos entran apenas creen su cuenta con ese mail.");
    EXPECT_EQ(panel->players_page_label()->text(), "Página 1 de 3");
    ASSERT_EQ(rows().size(), 6u);
    EXPECT_EQ(rows()[0], "Jugadora · p00@virla.test");
    EXPECT_EQ(rows()[1], "p01@virla.test");
    EXPECT_EQ(panel->player_rows()[1].first->tooltip_text, "p01@virla.test");
    press(">");
    press(">");
    press(">");  // no page beyond the last
    tree.frame(1.0 / 60.0);
    EXPECT_EQ(panel->players_page_label()->text(), "Página 3 de 3");
    EXPECT_EQ(rows().size(), 1u);

    // A removal that leaves twelve brings the view of page 3 back to page 2.
    const std::string removed = panel->player_rows()[0].first->tooltip_text;
    panel->player_rows()[0].second->press();
    wait_loaded();
    EXPECT_TRUE(pump([&] { return panel->players().size() == 12u; }));
    tree.frame(1.0 / 60.0);
    EXPECT_EQ(panel->players_page_label()->text(), "Página 2 de 2");
    EXPECT_EQ(rows().size(), 6u);
    EXPECT_EQ(count_lines("[admin] sacado " + removed), 1);
    press("<");
    press("<");
    tree.frame(1.0 / 60.0);
    EXPECT_EQ(panel->players_page(), 0);

    // An address typed in capitals is listed in lower case, and both fields are emptied.
    panel->mail_field()->set_text("  Nueva@Virla.TEST ");
    panel->name_field()->set_text("Nueva");
    press("Sumar");
    EXPECT_TRUE(pump([&] { return panel->players().size() == 13u; }));
    tree.frame(1.0 / 60.0);
    bool listed = false;
    for (const auto& p : panel->players()) listed |= p.email == "nueva@virla.test" && p.nombre == "Nueva";
    EXPECT_TRUE(listed);
    EXPECT_EQ(panel->mail_field()->text(), "");
    EXPECT_EQ(panel->name_field()->text(), "");
    EXPECT_EQ(count_lines("[admin] sumado   Nueva@Virla.TEST "), 1);

    // Text without an at sign is refused before anything is sent.
    panel->mail_field()->set_text("nadie");
    cues.clear();
    press("Sumar");
    EXPECT_EQ(cues, std::vector<std::string>{"error"});
    EXPECT_EQ(panel->players_note()->text(), "13 pueden entrar. Los nuevos entran apenas creen su cuenta con ese mail.");

    // The list and its page survive closing; reopening on the page reloads it.
    panel->close();
    db_->exec("DELETE FROM virla_invitados WHERE email = 'nueva@virla.test'");
    panel->open();
    EXPECT_EQ(panel->players_note()->text(), "Cargando…");
    wait_loaded();
    EXPECT_EQ(panel->players().size(), 12u);
    press("Actualizar lista");
    EXPECT_EQ(panel->players_note()->text(), "Cargando…");
    wait_loaded();
    EXPECT_EQ(panel->players().size(), 12u);
}

TEST_F(PlayersPage, APlayerIsRefusedAndShownWhy) {
    invite(1);
    ASSERT_EQ(d->login("ana@virla.test"), "");
    show_page();
    panel->mail_field()->set_text("amiga@virla.test");
    cues.clear();
    press("Sumar");
    EXPECT_TRUE(pump([&] { return !cues.empty(); }));
    EXPECT_EQ(cues, std::vector<std::string>{"error"});
    EXPECT_EQ(panel->players_note()->text().rfind("No se pudo (", 0), 0u) << panel->players_note()->text();
    EXPECT_EQ(db_->exec("SELECT 1 FROM virla_invitados WHERE email = 'amiga@virla.test'").rows.size(), 0u);
    // Nor may it take an address off the list.
    for (const auto& [text, remove] : panel->player_rows())
        if (remove->is_visible()) {
            cues.clear();
            remove->press();
            EXPECT_TRUE(pump([&] { return !cues.empty(); }));
            EXPECT_EQ(cues, std::vector<std::string>{"error"});
            break;
        }
    EXPECT_EQ(db_->exec("SELECT 1 FROM virla_invitados WHERE email = 'p00@virla.test'").rows.size(), 1u);
}

}  // namespace
}  // namespace virla::online_test
