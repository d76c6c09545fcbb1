// Pointer and key routing: mouse filters, drag and drop, line edits, windows and Esc.
#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "engine/ui/basic_controls.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/containers.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/window.h"
#include "ui_fixture.h"

namespace virla {
namespace {

using test::UiFixture;

// Records which controls saw a press.
struct Probe {
    // Names in the order the controls saw the press, so a comparison with a list checks the route
    // from child to parent as well as who was on it.
    std::vector<std::string> seen;
    void watch(Control* c) {
        // The handler captures this, so the Probe must stay where it is for as long as a watched
        // control can emit. It records the name and leaves the event alone, so watching a control
        // doesn't change who else sees the press or whether it counts as consumed.
        c->gui_event.connect([this, c](InputEvent& e) {
            if (e.is_mouse_button() && e.pressed) seen.push_back(c->name());
        });
    }
};

// Three nested controls on layer 1. Child's offset adds to Parent's, so Child covers 150 to 250 on
// both axes on screen and (200, 200) lies over all three. (20, 20) lies over Back alone, because
// Parent starts at 100.
class MouseFilterTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        auto* l = layer(1);
        back = l->add_child(std::make_unique<Control>("Back"));
        back->set_anchors_and_offsets_preset(LayoutPreset::FULL_RECT);
        parent = back->add_child(std::make_unique<Control>("Parent"));
        parent->set_rect(Rect2(100, 100, 200, 200));
        child = parent->add_child(std::make_unique<Control>("Child"));
        child->set_rect(Rect2(50, 50, 100, 100));
        for (Control* c : {back, parent, child}) probe.watch(c);
    }
    // Plain pointers for convenience: add_child takes the unique_ptr and hands back the raw
    // pointer, so the tree owns these controls and the fixture must not delete them.
    Control* back = nullptr;
    Control* parent = nullptr;
    Control* child = nullptr;
    Probe probe;
};

TEST_F(MouseFilterTest, ClickReachesTopmostAndStopsThere) {
    click({200, 200});
    EXPECT_EQ(probe.seen, std::vector<std::string>({"Child"}));
    EXPECT_TRUE(last.consumed);
}

TEST_F(MouseFilterTest, FiltersDecideWhoSeesTheClick) {
    // Back's filter isn't set here, so the rows also rely on its default, which stops the mouse: a
    // press that gets past Parent still ends as consumed. Tracing the first row, Child sees the
    // press and passes it on, Parent sees it and stops it, and Back never does. An ignoring
    // control isn't recorded at all.
    struct Case {
        MouseFilter child, parent;
        std::vector<std::string> seen;
        bool consumed;
    };
    const Case cases[] = {
        {MouseFilter::PASS, MouseFilter::STOP, {"Child", "Parent"}, true},
        {MouseFilter::IGNORE, MouseFilter::STOP, {"Parent"}, true},
        {MouseFilter::IGNORE, MouseFilter::IGNORE, {"Back"}, true},
        {MouseFilter::PASS, MouseFilter::PASS, {"Child", "Parent", "Back"}, true},
    };
    for (const Case& c : cases) {
        child->set_mouse_filter(c.child);
        parent->set_mouse_filter(c.parent);
        // Press and release are sent separately so that the checks read the result of the press:
        // last holds the outcome of the latest event, and a release would replace it. The closing
        // release lets the next row start with the button up.
        probe.seen.clear();
        press({200, 200});
        EXPECT_EQ(probe.seen, c.seen);
        EXPECT_EQ(last.consumed, c.consumed);
        release({200, 200});
    }
}

TEST_F(MouseFilterTest, AllPassingAndNothingAcceptedLeavesTheEventUnhandled) {
    // PASS lets a control see the press without taking it. With all three passing and no handler
    // accepting, the press runs off the end of the chain and stays free for the world.
    for (Control* c : {back, parent, child}) c->set_mouse_filter(MouseFilter::PASS);
    press({200, 200});
    EXPECT_FALSE(last.consumed);
    back->set_mouse_filter(MouseFilter::IGNORE);
    // The earlier press is ended before the next one, so that the press at (20, 20) is routed
    // afresh by position.
    release({200, 200});
    press({20, 20});  // only the ignored backdrop there
    EXPECT_FALSE(last.consumed);
    EXPECT_EQ(gui.control_at({20, 20}), nullptr);
}

// A wheel step is taken when a control on its way stops the mouse: a window's panel
// under the pointer keeps it from the world, even over a row that lets the mouse pass
// or a list already scrolled to its end.
TEST_F(MouseFilterTest, AWheelStepOverAStoppingControlIsTaken) {
    struct Case {
        MouseFilter child, parent, back;
        bool consumed;
    };
    // One STOP anywhere on the way up is enough, whichever level it sits at. In the last row Child
    // passes the step on and the two ignoring ancestors don't stop it, so it comes out unconsumed
    // just as in the row where all three pass.
    const Case cases[] = {
        {MouseFilter::STOP, MouseFilter::PASS, MouseFilter::PASS, true},
        {MouseFilter::PASS, MouseFilter::STOP, MouseFilter::PASS, true},
        {MouseFilter::PASS, MouseFilter::PASS, MouseFilter::STOP, true},
        {MouseFilter::IGNORE, MouseFilter::STOP, MouseFilter::IGNORE, true},
        {MouseFilter::PASS, MouseFilter::PASS, MouseFilter::PASS, false},
        {MouseFilter::PASS, MouseFilter::IGNORE, MouseFilter::IGNORE, false},
    };
    for (const Case& c : cases) {
        child->set_mouse_filter(c.child);
        parent->set_mouse_filter(c.parent);
        back->set_mouse_filter(c.back);
        move({200, 200});
        send(InputEvent::wheel(MouseButton::WHEEL_UP, true, {200, 200}));
        EXPECT_EQ(last.consumed, c.consumed) << static_cast<int>(c.child) << static_cast<int>(c.parent)
                                             << static_cast<int>(c.back);
    }
    // Over a list at its end inside a stopping panel: the list cannot scroll, the panel keeps it.
    parent->set_mouse_filter(MouseFilter::STOP);
    // Back fills the layer and so also covers (20, 20). Ignoring the mouse keeps it from taking
    // the final step there, and it also leaves Parent as the stopping panel around the list.
    back->set_mouse_filter(MouseFilter::IGNORE);
    auto* scroll = child->add_child(std::make_unique<ScrollContainer>());
    scroll->set_rect(Rect2(0, 0, 100, 100));
    auto* rows = scroll->add_child(std::make_unique<VBoxContainer>());
    auto* row = rows->add_child(std::make_unique<Control>("Row"));
    // The row's 40 pixels fit in the 100 pixel high list, so there is nothing to scroll. The list
    // starts at Child's corner, (150, 150), which puts the pointer at (160, 160) over the row.
    row->set_custom_minimum_size({50, 40});
    row->set_mouse_filter(MouseFilter::PASS);
    child->set_mouse_filter(MouseFilter::PASS);
    frame();
    send(InputEvent::wheel(MouseButton::WHEEL_UP, true, {160, 160}));
    EXPECT_TRUE(last.consumed);
    // A step outside every control reaches the world.
    send(InputEvent::wheel(MouseButton::WHEEL_UP, true, {20, 20}));
    EXPECT_FALSE(last.consumed);
}

TEST_F(MouseFilterTest, HigherLayerWinsOverTreeOrder) {
    // The layer with the higher number is added first, so tree order and layer order disagree.
    // Were the later sibling to win, the lookup would return B instead of A.
    auto* top = layer(3, "Top");
    auto* low = layer(2, "Low");  // later in the tree, lower layer
    auto* a = top->add_child(std::make_unique<Control>("A"));
    auto* b = low->add_child(std::make_unique<Control>("B"));
    a->set_rect(Rect2(0, 0, 50, 50));
    b->set_rect(Rect2(0, 0, 50, 50));
    frame();
    EXPECT_EQ(gui.control_at({10, 10}), a);
    // Hiding the layer must take its controls out of the lookup as well as out of the picture,
    // which uncovers B at the same point.
    top->hide();
    frame();
    EXPECT_EQ(gui.control_at({10, 10}), b);
}

// Drawing and hit testing have to agree on the order, otherwise a click would land on a control
// other than the visible one. Each step therefore checks both, first with equal z indices, then
// with Under raised, then with both at 1.
TEST_F(MouseFilterTest, AHigherZIndexIsDrawnOverItsSiblingsAndFoundFirst) {
    const Color red(1, 0, 0, 1), blue(0, 0, 1, 1);
    auto* under = parent->add_child(std::make_unique<ColorRect>("Under", red));
    auto* over = parent->add_child(std::make_unique<ColorRect>("Over", blue));
    // Both rects are the same and cover 100 to 140 on screen, clear of Child at 150, so only these
    // two siblings compete at (110, 110).
    for (Control* c : {under, over}) c->set_rect(Rect2(0, 0, 40, 40));
    // The colour of the last quad drawn at a point.
    auto drawn_last = [&] {
        Canvas canvas;
        gui.draw(canvas);
        Color last_color(0.0f);
        // This scans the vertices of the whole canvas in drawing order and keeps the last match.
        // That is enough because the two rects coincide: the colour that comes later covers the
        // other. Other colours are skipped, so further drawing can't disturb the answer.
        for (const CanvasVertex& v : canvas.vertices())
            if (v.color == red || v.color == blue) last_color = v.color;
        return last_color;
    };
    frame();
    EXPECT_EQ(gui.control_at({110, 110}), over);
    EXPECT_EQ(drawn_last(), blue);
    under->set_z_index(1);
    frame();
    EXPECT_EQ(gui.control_at({110, 110}), under);
    EXPECT_EQ(drawn_last(), red);
    // Equal z indices keep the children's order.
    over->set_z_index(1);
    frame();
    EXPECT_EQ(gui.control_at({110, 110}), over);
    EXPECT_EQ(drawn_last(), blue);
}

TEST_F(MouseFilterTest, ClippingParentHidesChildOutsideIt) {
    auto* far = parent->add_child(std::make_unique<Control>("Far"));
    // On screen this spans 350 to 390, while Parent ends at 300. Without clipping a child can be
    // hit outside its parent. With clipping the point (360, 110) falls through to Back.
    far->set_rect(Rect2(250, 0, 40, 40));  // outside the 200 x 200 parent
    frame();
    EXPECT_EQ(gui.control_at({360, 110}), far);
    parent->set_clip_contents(true);
    frame();
    EXPECT_EQ(gui.control_at({360, 110}), back);
}

TEST_F(MouseFilterTest, ButtonPressesOnReleaseInsideOnly) {
    auto* b = back->add_child(std::make_unique<Button>("B", "OK"));
    b->set_rect(Rect2(400, 400, 100, 40));
    int presses = 0;
    b->pressed.connect([&] { ++presses; });
    click({450, 420});
    EXPECT_EQ(presses, 1);
    press({450, 420});
    // The mask says the left button is still held, which makes this a move during a press. Letting
    // go at (600, 500), outside the button's 400 to 500 by 400 to 440, abandons the press and the
    // count stays at 1.
    move({600, 500}, mouse_mask(MouseButton::LEFT));
    release({600, 500});
    EXPECT_EQ(presses, 1);
    b->set_disabled(true);
    click({450, 420});
    EXPECT_EQ(presses, 1);
}

TEST_F(MouseFilterTest, ToggleGroupKeepsOnePressed) {
    auto group = std::make_shared<ButtonGroup>();
    std::vector<Button*> tabs;
    for (int i = 0; i < 3; ++i) {
        auto* b = back->add_child(std::make_unique<Button>("Tab" + std::to_string(i), "T"));
        // The tabs start at x 400, 460 and 520 and are 50 wide, so the clicks at 425 and 545 hit
        // the first and the third.
        b->set_rect(Rect2(400.0f + 60.0f * i, 10, 50, 30));
        b->set_button_group(group);
        tabs.push_back(b);
    }
    click({425, 25});
    click({545, 25});
    EXPECT_FALSE(tabs[0]->is_pressed());
    EXPECT_TRUE(tabs[2]->is_pressed());
    // A lone toggle button would be expected to flip off on a second click. In this group the
    // chosen button stays down, so the group still has one pressed.
    click({545, 25});  // pressing the chosen one again keeps it
    EXPECT_TRUE(tabs[2]->is_pressed());
    EXPECT_EQ(group->pressed_button(), tabs[2]);
}

// ---------------------------------------------------------------- drag and drop

class DragDropTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        auto* l = layer(1);
        source = l->add_child(std::make_unique<Control>("Source"));
        source->set_rect(Rect2(10, 10, 50, 50));
        target = l->add_child(std::make_unique<Control>("Target"));
        target->set_rect(Rect2(200, 10, 50, 50));
        // Returning DragData is what offers something to drag. The payload type is read from the
        // fixture when the callback runs, so a test can change payload_type after SetUp as long as
        // it does so before the drag begins.
        source->drag_source = [this](Control& c, glm::vec2) {
            auto preview = std::make_unique<ColorRect>("Preview", Color(1, 0, 0, 1));
            // The rect is centred on its own origin: -22 plus half of 44 is 0. That is how the
            // preview's centre ends up exactly on the pointer at (225, 35).
            preview->set_rect(Rect2(-22, -22, 44, 44));
            c.set_drag_preview(std::move(preview));
            return DragData::make(payload_type, std::string("sword"));
        };
        target->drop_test = [this](Control&, glm::vec2, const DragData& d) {
            ++tests;
            // The type is compared first, and the payload pointer is tested before it is
            // dereferenced, so a payload that isn't a string is refused instead of read through
            // null.
            return d.is("item") && d.get<std::string>() && *d.get<std::string>() != "cursed";
        };
        // This dereferences the payload without a check of its own. It relies on the handler
        // running only for data that drop_test has accepted.
        target->drop_handler = [this](Control&, glm::vec2, const DragData& d) { dropped = *d.get<std::string>(); };
        gui.drag_ended.connect([this](bool ok) { ended.push_back(ok); });
    }
    Control* source = nullptr;
    Control* target = nullptr;
    std::string payload_type = "item";
    std::string dropped;
    int tests = 0;
    // One entry for each finished drag, true when it ended in a drop. Comparing the whole list
    // also shows that a drag doesn't report its end twice.
    std::vector<bool> ended;
};

TEST_F(DragDropTest, AcceptedDropRunsTheHandlerWithThePayload) {
    press({30, 30});
    // A move of 30 by 10 pixels is far enough to turn the press into a drag, while the pointer is
    // still well short of the target at x 200.
    move({60, 40}, mouse_mask(MouseButton::LEFT));
    ASSERT_TRUE(gui.is_dragging());
    ASSERT_NE(gui.drag_preview(), nullptr);
    move({225, 35}, mouse_mask(MouseButton::LEFT));
    frame();
    // The preview is centred on the pointer.
    EXPECT_EQ(gui.drag_preview()->global_rect().center(), glm::vec2(225, 35));
    EXPECT_EQ(gui.cursor_shape(), CursorShape::CAN_DROP);
    release({225, 35});
    EXPECT_FALSE(gui.is_dragging());
    EXPECT_EQ(dropped, "sword");
    EXPECT_EQ(ended, std::vector<bool>({true}));
    EXPECT_GT(tests, 0);
}

TEST_F(DragDropTest, RefusedTypeNeverDrops) {
    // Set before the press, as the source reads it when the drag starts. The drag itself still
    // runs and ends with false, because "skill" fails the type check.
    payload_type = "skill";
    drag({30, 30}, {225, 35});
    EXPECT_EQ(dropped, "");
    EXPECT_EQ(ended, std::vector<bool>({false}));
}

TEST_F(DragDropTest, DropOutsideAnyTargetAndSmallMovesStartNoDrag) {
    press({30, 30});
    move({32, 31}, mouse_mask(MouseButton::LEFT));  // below the threshold
    EXPECT_FALSE(gui.is_dragging());
    move({400, 400}, mouse_mask(MouseButton::LEFT));
    EXPECT_TRUE(gui.is_dragging());
    // A drag over empty space is still a drag. The cursor shows that letting go here would drop
    // nothing, and the release then reports false.
    EXPECT_EQ(gui.cursor_shape(), CursorShape::FORBIDDEN);
    release({400, 400});
    EXPECT_EQ(ended, std::vector<bool>({false}));
}

TEST_F(DragDropTest, EscapeCancelsADrag) {
    press({30, 30});
    move({100, 100}, mouse_mask(MouseButton::LEFT));
    // The left button is still down when Esc arrives, so its release comes later, here right over
    // the target. A cancelled drag must leave nothing behind for that release to drop.
    key(key::ESCAPE);
    EXPECT_FALSE(gui.is_dragging());
    release({225, 35});
    EXPECT_EQ(dropped, "");
}

// ---------------------------------------------------------------- line edit

class LineEditTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        edit = layer(1)->add_child(std::make_unique<LineEdit>("Name"));
        edit->set_rect(Rect2(10, 10, 300, 36));
        edit->text_changed.connect([this](const std::string& t) { changes.push_back(t); });
        // The click lands inside the field, which spans 10 to 310 by 10 to 46, and gives it the
        // focus that typed text needs.
        click({100, 28});
    }
    LineEdit* edit = nullptr;
    std::vector<std::string> changes;
};

TEST_F(LineEditTest, TakesTypedTextAndEditsAtTheCaret) {
    ASSERT_TRUE(edit->has_focus());
    type("Mishi");
    // One character but two bytes in UTF-8. The Backspace below has to remove both, leaving
    // "Mishi" and not a broken half.
    type("ñ");
    EXPECT_EQ(edit->text(), "Mishiñ");
    key(key::BACKSPACE);
    key(key::HOME);
    type("¡");
    EXPECT_EQ(edit->text(), "¡Mishi");
    // The caret counts characters, not bytes: it stands at 1 after "¡", though that character
    // takes two bytes. Shift+End then selects from there, and typing replaces the selection.
    EXPECT_EQ(edit->caret(), 1);
    key(key::END, Modifiers{true, false, false, false});  // shift: select to the end
    EXPECT_EQ(edit->selected_text(), "Mishi");
    type("Tom");
    EXPECT_EQ(edit->text(), "¡Tom");
    EXPECT_EQ(changes.back(), "¡Tom");
}

TEST_F(LineEditTest, KeepsItsLengthLimit) {
    edit->set_max_length(5);
    type("abcdefgh");
    EXPECT_EQ(edit->text(), "abcde");
    type("x");
    EXPECT_EQ(edit->text(), "abcde");
    // The clipboard is static, shared by all line edits. Two Backspaces leave "abc", which has
    // room for two more characters, so the paste is cut to "zz" and not refused as a whole.
    LineEdit::set_clipboard("zzzz");
    key(key::BACKSPACE);
    key(key::BACKSPACE);
    key(key::V, Modifiers{false, true, false, false});
    EXPECT_EQ(edit->text(), "abczz");
    edit->set_text("más de cinco");
    // The limit applies to text set from code too, and it counts characters: "más d" has five of
    // them but takes six bytes.
    EXPECT_EQ(edit->text(), "más d");
}

TEST_F(LineEditTest, TypingKeysDoNotReachTheGameButEscapeDoes) {
    send(InputEvent::key(key::I, true));
    EXPECT_TRUE(last.consumed);
    // The field takes letter keys, even ones bound elsewhere, but lets Esc through, so that a
    // window around it can still close.
    send(InputEvent::key(key::ESCAPE, true));
    EXPECT_FALSE(last.consumed);
    click({700, 500});  // empty space takes the focus away
    EXPECT_FALSE(edit->has_focus());
    send(InputEvent::key(key::I, true));
    EXPECT_FALSE(last.consumed);
}

TEST_F(LineEditTest, KeysTypedIntoTheFieldDoNotPressTheGamesActions) {
    // Input and InputMap are singletons that outlive this test. State is reset at the start and
    // the added action is erased at the end, so neither leaks into other tests.
    Input& in = Input::instance();
    in.reset();
    InputMap::instance().add_action("test_inventory");
    InputMap::instance().action_add_event("test_inventory", InputBinding::key(key::I));
    // Unlike send, this goes in through Input and runs a frame, so the checks see what the game
    // would see after the interface has had its chance at the key. The action must follow that
    // outcome, while the raw key state follows the keyboard.
    auto through_tree = [&](bool pressed) {
        in.parse_input_event(InputEvent::key(key::I, pressed));
        tree.frame(0.0);
    };
    through_tree(true);
    EXPECT_FALSE(in.is_action_pressed("test_inventory"));
    EXPECT_FALSE(in.is_action_just_pressed("test_inventory"));
    EXPECT_TRUE(in.is_key_pressed(key::I));  // the key itself is still held
    through_tree(false);
    EXPECT_FALSE(in.is_action_just_released("test_inventory"));
    EXPECT_FALSE(in.is_key_pressed(key::I));

    // With the focus gone the same key now presses the action, which shows that the binding works
    // and that it was the field that held it back before.
    click({700, 500});
    ASSERT_FALSE(edit->has_focus());
    through_tree(true);
    EXPECT_TRUE(in.is_action_just_pressed("test_inventory"));
    through_tree(false);
    EXPECT_FALSE(in.is_action_pressed("test_inventory"));
    InputMap::instance().erase_action("test_inventory");
}

TEST_F(LineEditTest, SecretFieldShowsTheMaskAndKeepsTheTextOffTheClipboard) {
    edit->set_secret(true);
    type("gato");
    EXPECT_EQ(edit->text(), "gato");
    EXPECT_EQ(edit->displayed_text(), "\u2022\u2022\u2022\u2022");
    // Only the first character of the string is used as the mask, so the mask stays one character
    // for each character of text.
    edit->set_secret_character("*#");
    EXPECT_EQ(edit->displayed_text(), "****");
    edit->set_secret_character("");
    EXPECT_EQ(edit->secret_character(), "*");
    // A known value is put on the clipboard first, so an unchanged clipboard proves that neither
    // copy nor cut wrote to it. Cut must also leave the selected text in place.
    LineEdit::set_clipboard("antes");
    key(key::A, Modifiers{false, true, false, false});
    key(key::C, Modifiers{false, true, false, false});
    key(key::X, Modifiers{false, true, false, false});
    EXPECT_EQ(LineEdit::clipboard(), "antes");
    EXPECT_EQ(edit->text(), "gato");
    key(key::LEFT, Modifiers{false, true, false, false});  // a word jump goes to the start
    EXPECT_EQ(edit->caret(), 0);
    edit->set_secret(false);
    EXPECT_EQ(edit->displayed_text(), "gato");
}

// ---------------------------------------------------------------- windows

struct Win {
    WindowLayer* layer;
    PanelContainer* panel;
    TitleBar* title;
};

// Builds a layer holding a panel with a title bar above a body, and leaves opening it to the
// caller. The body's minimum size makes the panel at least 300 wide once it is laid out.
Win make_window(Node* under, const std::string& name, int layer_number) {
    auto* w = under->add_child(std::make_unique<WindowLayer>(name, layer_number));
    auto* panel = w->root()->add_child(std::make_unique<PanelContainer>("Panel"));
    auto* column = panel->add_child(std::make_unique<VBoxContainer>());
    auto* title = column->add_child(std::make_unique<TitleBar>(name, "[I]", true));
    column->add_child(std::make_unique<Control>("Body"))->set_custom_minimum_size({300, 200});
    // Copies the pointer w, since the local variable is gone when the signal fires. The title bar
    // only asks to be closed; this connection does the closing.
    title->close_requested.connect([w] { w->close(); });
    panel->set_position({100, 100});
    return Win{w, panel, title};
}

class WindowTest : public UiFixture {};

TEST_F(WindowTest, EscapeClosesTheTopWindowFirst) {
    Win bag = make_window(tree.root(), "Bag", 5);
    Win menu = make_window(tree.root(), "Menu", 9);
    bag.layer->open();
    menu.layer->open();
    // Each Esc closes one window and is consumed by it, so two open windows take two presses. The
    // third finds none open and goes on to the game.
    send(InputEvent::key(key::ESCAPE, true));
    EXPECT_TRUE(last.consumed);
    EXPECT_FALSE(menu.layer->is_open());
    EXPECT_TRUE(bag.layer->is_open());
    send(InputEvent::key(key::ESCAPE, true));
    EXPECT_FALSE(bag.layer->is_open());
    send(InputEvent::key(key::ESCAPE, true));
    EXPECT_FALSE(last.consumed);
}

TEST_F(WindowTest, RawPassWindowClosesBeforeUnhandledOnesAndBeforeAFocusedField) {
    Win menu = make_window(tree.root(), "Menu", 9);
    Win options = make_window(tree.root(), "Options", 10);
    Win bag = make_window(tree.root(), "Bag", 5);  // added last, but unhandled
    // RAW puts this window ahead of the focused field and of the windows handled later. Bag is
    // added last on purpose, so that tree order alone would not explain why Options closes first.
    options.layer->cancel_pass = WindowLayer::CancelPass::RAW;
    for (auto* w : {menu.layer, options.layer, bag.layer}) w->open();
    auto* field = options.panel->add_child(std::make_unique<LineEdit>());
    frame();
    field->grab_focus();
    send(InputEvent::key(key::ESCAPE, true));
    EXPECT_FALSE(options.layer->is_open());
    EXPECT_TRUE(menu.layer->is_open());
    EXPECT_TRUE(bag.layer->is_open());
}

TEST_F(WindowTest, TitleBarDragsTheWindowAndKeepsItOnScreen) {
    Win w = make_window(tree.root(), "Bag", 5);
    w.layer->open();
    frame();
    const glm::vec2 size = w.panel->size();
    // The grip is read again before each drag because the title bar moves with its window, and a
    // press at the old place could miss it.
    glm::vec2 grip = w.title->global_rect().center();
    drag(grip, grip + glm::vec2(50, 30));
    EXPECT_EQ(w.panel->global_position(), glm::vec2(150, 130));

    grip = w.title->global_rect().center();
    drag(grip, grip + glm::vec2(-2000, -2000), 8);
    // The window may go out on the left until 80 pixels of its width remain, hence 80 minus the
    // width. It stops at 0 at the top, since the title bar is the panel's upper part and would
    // otherwise be out of reach.
    EXPECT_EQ(w.panel->global_position(), glm::vec2(80 - size.x, 0));

    grip = w.title->global_rect().center();
    drag(grip, grip + glm::vec2(5000, 5000), 8);
    // At the far corner the panel stops at (720, 560), leaving 80 by 40 pixels of it on the 800 by
    // 600 screen.
    EXPECT_EQ(w.panel->global_position(), glm::vec2(800 - 80, 600 - 40));
    // Whatever is left on screen can still be grabbed.
    EXPECT_TRUE(Rect2(0, 0, 800, 600).has_point(w.title->global_rect().position + glm::vec2(5, 5)));
}

TEST_F(WindowTest, CloseButtonClosesWithoutDragging) {
    Win w = make_window(tree.root(), "Bag", 5);
    w.layer->open();
    frame();
    glm::vec2 before = w.panel->global_position();
    // The button sits on the title bar, which is itself a drag handle. The unchanged position
    // shows that pressing the button didn't also move the window.
    click(w.title->close_button()->global_rect().center());
    EXPECT_FALSE(w.layer->is_open());
    EXPECT_EQ(w.panel->global_position(), before);
}

TEST_F(WindowTest, TooltipFollowsThePointerAndStaysOnScreen) {
    auto* l = layer(1);
    auto* b = l->add_child(std::make_unique<Button>("B", "?"));
    // Close to the lower right corner of the screen, so a long tooltip placed beside the pointer
    // would run over the edge unless it were moved back in.
    b->set_rect(Rect2(700, 560, 90, 30));
    b->tooltip_text = "Una ayuda bastante larga para el borde";
    move({720, 570});
    frame();
    ASSERT_NE(gui.tooltip(), nullptr);
    Rect2 r = gui.tooltip()->global_rect();
    EXPECT_TRUE(Rect2(0, 0, 800, 600).encloses(r));
    move({760, 575});
    frame();
    EXPECT_TRUE(Rect2(0, 0, 800, 600).encloses(gui.tooltip()->global_rect()));
    // A custom panel from the control's factory.
    b->tooltip_factory = [](const std::string& text) {
        auto p = std::make_unique<PanelContainer>("Custom");
        p->add_child(std::make_unique<Label>("L", text + "!"));
        return p;
    };
    // Leaving the button drops the tooltip already shown, so coming back builds a new one, this
    // time through the factory.
    move({300, 300});
    frame();
    EXPECT_EQ(gui.tooltip(), nullptr);
    move({720, 570});
    frame();
    ASSERT_NE(gui.tooltip(), nullptr);
    EXPECT_EQ(gui.tooltip()->name(), "Custom");
    press({720, 570});
    // No frame runs between the press and this check: the press removes the tooltip at once.
    EXPECT_EQ(gui.tooltip(), nullptr);
}

}  // namespace
}  // namespace virla

namespace virla::test {
namespace {

class CursorTest : public UiFixture {
protected:
    // The default shape lives in the Input singleton. Restoring it here, and not only in the test
    // body, covers a test that stops early with another shape set.
    void TearDown() override { Input::instance().set_default_cursor_shape(CursorShape::ARROW); }
};

// Over the world (no control under the pointer) the cursor is the game's default; a control
// with a shape of its own shows that shape over itself.
TEST_F(CursorTest, TheWorldsDefaultShowsWhereNoControlAsksForAShape) {
    auto* l = layer(1);
    auto* button = l->add_child(std::make_unique<Control>("Button"));
    button->set_rect(Rect2(10, 10, 50, 50));
    button->set_cursor_shape(CursorShape::POINTING_HAND);
    move({400, 300});
    EXPECT_EQ(gui.cursor_shape(), CursorShape::ARROW);
    Input::instance().set_default_cursor_shape(CursorShape::CROSS);
    // The pointer hasn't moved and no frame has run since the default changed, so cursor_shape has
    // to look the default up when asked and not keep a copy from the last move.
    EXPECT_EQ(gui.cursor_shape(), CursorShape::CROSS);
    move({30, 30});
    EXPECT_EQ(gui.cursor_shape(), CursorShape::POINTING_HAND);
    move({400, 300});
    EXPECT_EQ(gui.cursor_shape(), CursorShape::CROSS);
    // A reset of Input also returns the default shape to the arrow, along with the input state.
    Input::instance().reset();
    EXPECT_EQ(Input::instance().default_cursor_shape(), CursorShape::ARROW);
}

}  // namespace
}  // namespace virla::test
