// A small window showing the interface toolkit's controls.
//   demo_ui                      opens the window (Esc closes the panel, Esc again quits)
//   demo_ui capture=out.png      draws one frame to a PNG and ends (works under SDL_VIDEODRIVER=offscreen)
//   demo_ui scale=1.25           interface scale

#include <cstdio>
#include <cstdlib>

#include "engine/input/input.h"
#include "engine/io/files.h"
#include "engine/platform/launch_args.h"
#include "engine/platform/platform.h"
#include "engine/platform/window.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/basic_controls.h"
#include "engine/ui/button.h"
#include "engine/ui/gl_canvas.h"
#include "engine/ui/gui.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/slider.h"
#include "engine/ui/window.h"

using namespace virla;

namespace {

// Paints a rounded square for a nine-patch frame: a vertical gradient inside, the border colour
// along the rim, transparency outside. Rim and edge smoothing both come from one signed distance
// d, negative inside the shape and positive outside.
TexturePtr slot_texture(Color border, bool warn) {
    auto t = Texture::create(24, 24);
    Color top = warn ? Color(1.0f, 0.86f, 0.8f, 1) : Color(0.99f, 0.96f, 0.88f, 1);
    Color bottom = warn ? Color(0.93f, 0.58f, 0.5f, 1) : Color(0.85f, 0.76f, 0.6f, 1);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            // Folds the pixel centre into one quadrant and measures it against a core of half-size
            // 6. With the radius of 6 in d, the shape reaches 12 px from the centre, exactly the
            // texture's edge.
            glm::vec2 q = glm::abs(glm::vec2(x + 0.5f, y + 0.5f) - glm::vec2(12.0f)) - glm::vec2(6.0f);
            float d = glm::length(glm::max(q, glm::vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - 6.0f;
            // On the middle row x = 0 gives d = -0.5 and x = 1 gives -1.5, both pure border, while
            // x = 2 gives -2.5, pure gradient: a rim two pixels wide. Dividing by 23 makes the
            // last row exactly the bottom colour.
            Color c = color_lerp(color_lerp(top, bottom, y / 23.0f), border, std::clamp(d + 2.5f, 0.0f, 1.0f));
            // Cuts the corners round: pixel (0, 0) has q = (5.5, 5.5), so d is about 1.78 and
            // alpha is 0.
            c.a = std::clamp(0.5f - d, 0.0f, 1.0f);
            t->set_pixel(x, y, c);
        }
    return t;
}

// What each bag cell holds: a gem colour, or nothing (alpha 0).
std::vector<Color> g_gems(8, Color(0.0f));

// Leaves the new layer in window for the caller. add_child takes over each unique_ptr and returns
// a plain pointer; the callbacks below keep such pointers, so those widgets must live as long as
// the callbacks can run.
void build(Node* root, WindowLayer*& window) {
    window = root->add_child(std::make_unique<WindowLayer>("Showcase", 5));
    window->open();
    auto* panel = window->root()->add_child(std::make_unique<PanelContainer>("Panel"));
    panel->set_custom_minimum_size({540, 0});
    panel->set_position({60, 40});
    auto* col = panel->add_child(std::make_unique<VBoxContainer>());
    col->set_separation(10);
    auto* title = col->add_child(std::make_unique<TitleBar>("Vitrina de controles", "[Esc]", true));
    // Although window is a reference parameter, the capture copies the pointer it holds now, so it
    // must be assigned before this line.
    title->close_requested.connect([window] { window->close(); });

    // Bag: cells whose gems move by drag and drop (a gem never lands on a full cell), and an orb drawn by a shader.
    auto* bag = col->add_child(std::make_unique<HBoxContainer>("Bag"));
    bag->set_separation(16);
    auto* grid = bag->add_child(std::make_unique<GridContainer>("Grid", 4));
    const Color borders[] = {{0.58f, 0.45f, 0.29f, 1}, {0.3f, 0.52f, 1.0f, 1}, {0.96f, 0.66f, 0.12f, 1}, {1.0f, 0.45f, 0.0f, 1}};
    // Alpha is what marks a cell as full: these three hold gems, the other five keep the
    // transparent start value.
    g_gems[0] = Color(0.85f, 0.2f, 0.3f, 1);
    g_gems[2] = Color(0.25f, 0.6f, 0.95f, 1);
    g_gems[5] = Color(0.4f, 0.8f, 0.35f, 1);
    for (int i = 0; i < 8; ++i) {
        auto* cell = grid->add_child(std::make_unique<PanelContainer>("Cell"));
        // The 6 px corner curve fits inside the 8 px margins, so stretching to 48 px leaves the
        // corners round. Borders repeat every four cells, and only the last cell takes the warning
        // gradient.
        auto box = StyleBox::nine_patch(slot_texture(borders[i % 4], i == 7), 8, 8, 8, 8);
        cell->add_theme_stylebox_override("panel", box);
        cell->set_custom_minimum_size({48, 48});
        cell->tooltip_text = "Celda " + std::to_string(i + 1) + ": arrastrá la gema a otra celda vacía";
        // Captures the index and not the colour, so each draw shows what g_gems holds at that
        // moment. The layers go back to front; the 13 px disc leaves a 2 px dark ring around the
        // 11 px gem.
        cell->draw_callback = [i](Control& c, Canvas& cv) {
            if (g_gems[static_cast<std::size_t>(i)].a <= 0.0f) return;
            glm::vec2 m = c.size() * 0.5f;
            cv.draw_circle(m + glm::vec2(0, 1.5f), 13, Color(0, 0, 0, 0.2f));
            cv.draw_circle(m, 13, color_darkened(g_gems[static_cast<std::size_t>(i)], 0.35f));
            cv.draw_circle(m, 11, g_gems[static_cast<std::size_t>(i)]);
            cv.draw_circle(m + glm::vec2(-4, -4), 3.5f, Color(1, 1, 1, 0.55f));
        };
        // An empty cell answers with empty DragData. A full one sends its index, because the drop
        // has to clear the source cell as well as fill the target.
        cell->drag_source = [i](Control& c, glm::vec2) {
            if (g_gems[static_cast<std::size_t>(i)].a <= 0.0f) return DragData{};
            auto preview = std::make_unique<Control>("Preview");
            Color g = g_gems[static_cast<std::size_t>(i)];
            // Copies the colour, so the preview does not depend on the table while it is drawn.
            preview->draw_callback = [g](Control&, Canvas& cv) { cv.draw_circle({0, 0}, 14, g); };
            c.set_drag_preview(std::move(preview));
            return DragData::make("gem", i);
        };
        // With the starting gems, the one in cell 0 may go to cell 1 but not to 2. Its own cell
        // refuses it too, since that still counts as full during the drag.
        cell->drop_test = [i](Control&, glm::vec2, const DragData& d) {
            return d.is("gem") && g_gems[static_cast<std::size_t>(i)].a <= 0.0f;
        };
        // Needs the int payload made by drag_source. As the target is empty, the swap acts as a
        // move: from 0 to 1, cell 1 gets the red gem and cell 0 the transparent value.
        cell->drop_handler = [i](Control&, glm::vec2, const DragData& d) {
            int from = *d.get<int>();
            std::swap(g_gems[static_cast<std::size_t>(i)], g_gems[static_cast<std::size_t>(from)]);
        };
    }
    auto* orb = bag->add_child(std::make_unique<ShaderRect>("Orb", CanvasMaterial::load("ui_orb")));
    orb->set_custom_minimum_size({100, 100});
    orb->set_size_flags_vertical(SIZE_SHRINK_CENTER);
    // The red channel carries the orb's level, 0.7 for 70 %; the slider's handler writes the same
    // channel.
    orb->set_self_modulate(Color(0.7f, 0, 0, 1));
    orb->tooltip_text = "Vida: 70 %";
    auto* info = bag->add_child(std::make_unique<RichTextLabel>(
        "Info", "[font_size=16][b][color=#d99a1a]Espada del alba[/color][/b][/font_size]\n"
                "[color=#8f7a5e]Raro · Arma · T2[/color]\n[ul][color=#295fbd]+3 ATQ[/color]\n[color=#0a756b]+4 % crítico[/color][/ul]"
                "[table=2][cell]Precio[/cell][cell][color=#9e6e14]120 de oro[/color][/cell][/table]"));
    info->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    info->set_font_size(13);

    // Options: a field with a limit, a slider with its value, a check box, a drop-down.
    auto* name_row = col->add_child(std::make_unique<HBoxContainer>());
    auto* nl = name_row->add_child(std::make_unique<Label>("L", "Nombre"));
    nl->set_custom_minimum_size({110, 0});
    auto* name = name_row->add_child(std::make_unique<LineEdit>("Name"));
    name->placeholder = "Hasta 16 letras";
    name->set_max_length(16);
    name->set_size_flags_horizontal(SIZE_EXPAND_FILL);

    auto* vol = col->add_child(std::make_unique<HBoxContainer>());
    auto* vl = vol->add_child(std::make_unique<Label>("L", "Música"));
    vl->set_custom_minimum_size({110, 0});
    auto* slider = vol->add_child(std::make_unique<HSlider>("Volume"));
    slider->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    slider->set_step(5);
    slider->set_ticks(11);
    auto* value = vol->add_child(std::make_unique<Label>("Value", "70 %"));
    value->set_custom_minimum_size({48, 0});
    value->set_horizontal_alignment(HAlign::RIGHT);
    // A value of 70 becomes the text "70 %" and a red of 0.7. The connection precedes the first
    // set_value, and the label and the orb are also created at 70, so all three agree from the
    // start.
    slider->value_changed.connect([value, orb](double v) {
        value->set_text(std::to_string(static_cast<int>(v)) + " %");
        orb->set_self_modulate(Color(static_cast<float>(v / 100.0), 0, 0, 1));
    });
    slider->set_value(70);

    auto* q = col->add_child(std::make_unique<HBoxContainer>());
    auto* ql = q->add_child(std::make_unique<Label>("L", "Calidad del 3D"));
    ql->set_custom_minimum_size({110, 0});
    auto* quality = q->add_child(std::make_unique<OptionButton>("Quality"));
    for (const char* t : {"Alta", "Media", "Baja"}) quality->add_item(t);
    quality->set_size_flags_horizontal(SIZE_EXPAND_FILL);
    q->add_child(std::make_unique<CheckBox>("Shadows", "Sombras"))->set_pressed(true);

    auto* hint = col->add_child(std::make_unique<Label>("Hint", "Se guarda solo. Arrastrá la barra del título para mover la ventana; Esc la cierra."));
    hint->set_autowrap(true);
    hint->set_font_size(12);
    hint->set_font_color(Color(0.56f, 0.48f, 0.37f, 1));

    auto* buttons = col->add_child(std::make_unique<HBoxContainer>());
    buttons->set_alignment(BoxContainer::Alignment::END);
    auto* reset = buttons->add_child(std::make_unique<Button>("Reset", "Restaurar"));
    reset->set_custom_minimum_size({120, 40});
    // The label and the orb are not touched here, since they follow the slider's value_changed.
    // Gems, quality and shadows keep their state.
    reset->pressed.connect([slider, name] {
        slider->set_value(70);
        name->set_text("");
    });
    auto* ok = buttons->add_child(std::make_unique<Button>("Ok", "Continuar"));
    ok->set_custom_minimum_size({140, 40});
    ok->pressed.connect([window] { window->close(); });

    // A HUD label with outline and shadow on a lower layer.
    auto* hud = root->add_child(std::make_unique<CanvasLayer>("Hud", 2));
    auto* level = hud->add_child(std::make_unique<Label>("Level", "¡Nivel 7!"));
    level->set_font_size(26);
    level->set_font_color(Color(1.0f, 0.9f, 0.62f, 1));
    level->set_outline(6, Color(0.16f, 0.1f, 0.06f, 1));
    level->set_shadow(Color(0.1f, 0.06f, 0.03f, 0.8f), {1, 2});
    level->set_anchors_and_offsets_preset(LayoutPreset::BOTTOM_LEFT, 14);
}

// Esc with the showcase closed ends the program.
class Quitter : public Node {
public:
    explicit Quitter(WindowLayer* w) : Node("Quitter"), window_(w) {}

protected:
    // The is_open test keeps the program running while the showcase is up, so Esc can close that
    // first.
    void unhandled_input(InputEvent& e) override {
        if (e.is_key_pressed(key::ESCAPE) && !window_->is_open()) tree()->quit();
    }

private:
    WindowLayer* window_;
};

}  // namespace

int main(int argc, char** argv) {
    LaunchArgs::set(argc, argv);
    Resources::set_root(Resources::find_root(LaunchArgs::value("root"), platform::executable_dir()));
    std::string capture = LaunchArgs::value("capture");
    WindowConfig cfg;
    cfg.title = "Virla: controles de la interfaz";
    cfg.width = 720;
    cfg.height = 560;
    cfg.hidden = !capture.empty();
    std::string err;
    auto window = Window::open(cfg, &err);
    if (!window) {
        std::fprintf(stderr, "[ui] sin ventana: %s\n", err.c_str());
        return 1;
    }
    SceneTree tree;
    Gui gui(&tree);
    gui.set_scale(static_cast<float>(std::atof(LaunchArgs::value("scale", "1").c_str())));
    WindowLayer* showcase = nullptr;
    // Must run before the Quitter is made, as it fills in the pointer that the Quitter copies.
    build(tree.root(), showcase);
    tree.root()->add_child(std::make_unique<Quitter>(showcase));
    GlCanvasRenderer renderer;
    // An empty string means success, here and in render_gui_to_png.
    if (std::string e = renderer.init(); !e.empty()) {
        std::fprintf(stderr, "[ui] %s\n", e.c_str());
        return 1;
    }
    const Color clear(0.23f, 0.33f, 0.27f, 1.0f);
    if (!capture.empty()) {
        // Taken from the window because the size in pixels can differ from 720 x 560 on a
        // high-density display.
        glm::ivec2 size = window->drawable_size();
        std::string e = render_gui_to_png(gui, renderer, size, clear, capture);
        if (!e.empty()) std::fprintf(stderr, "[ui] %s\n", e.c_str());
        return e.empty() ? 0 : 1;
    }
    run_gui_window(*window, tree, gui, renderer, clear);
    return 0;
}
