// The party's cake with its seven candles, the gift that falls once they are blown out and
// the letter inside it.
#include <cmath>
#include <filesystem>

#include "core/util/format.h"
#include "core/util/json.h"
#include "core/util/log.h"
#include "engine/io/files.h"
#include "engine/physics/collision_object.h"
#include "engine/render/nodes.h"
#include "engine/scene/tween.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "game/player/player.h"
#include "game/services/data_registry.h"
#include "game/services/ground_math.h"
#include "game/services/i18n.h"
#include "game/services/sfx.h"
#include "game/style/ui_theme.h"
#include "game/vfx/fx_kit.h"
#include "game/vfx/one_shot_fx.h"
#include "game/world/birthday_party.h"
#include "game/world/sailboat.h"

namespace virla {

namespace {
constexpr float PI = 3.14159265359f;
// Height of the top tier's upper face, 2.58 + 1.0 in the tables of build_cake_. It has to follow
// them, or the candles float or sink.
constexpr float CAKE_TOP = 3.58f;
constexpr float CANDLE_RING = 0.85f;
constexpr int CANDLES = 7;
const Color GOLD{1.0f, 0.82f, 0.35f, 1.0f};

// Makes a new material on each call. Pieces that should share one keep the result, as the
// strawberries do.
std::shared_ptr<StandardMaterial> plain(const Color& c, float roughness) {
    auto m = StandardMaterial::make(c);
    m->roughness = roughness;
    return m;
}

// Adds one coloured mesh below `parent`, which owns it. `at` is relative to that parent and marks
// the middle of the shape, so callers add half the height to stand it on something.
MeshInstance3D* piece(Node3D* parent, const std::string& name, Surface s, const glm::vec3& at, const Color& c,
                      float roughness) {
    auto* mi = parent->make_child<MeshInstance3D>(name);
    mi->mesh = Mesh::from_surface(std::move(s));
    mi->material_override = plain(c, roughness);
    mi->set_position(at);
    return mi;
}

// A ring lying flat: `inner` and `outer` radii, its tube round the circle between them.
Surface torus(float inner, float outer, int rings = 32, int sides = 10) {
    Surface s;
    const float tube = (outer - inner) / 2.0f, mid = (outer + inner) / 2.0f;
    // Both loops include their last step, which repeats the first row and column of points to
    // close the seam. The default 32 by 10 gives 33 * 11 = 363 points.
    for (int i = 0; i <= rings; ++i) {
        const float a = 2.0f * PI * i / rings;
        for (int j = 0; j <= sides; ++j) {
            const float b = 2.0f * PI * j / sides;
            const float r = mid + tube * std::cos(b);
            s.positions.emplace_back(std::cos(a) * r, tube * std::sin(b), std::sin(a) * r);
            s.normals.emplace_back(std::cos(a) * std::cos(b), std::sin(b), std::sin(a) * std::cos(b));
        }
    }
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < sides; ++j) {
            // `b` is the same point of the tube one step further round the ring. With 10 sides a
            // row holds 11 points, so i = 1, j = 2 gives a = 13 and b = 24. The two triangles
            // share the edge from a + 1 to b.
            const uint32_t a = i * (sides + 1) + j, b = a + sides + 1;
            s.indices.insert(s.indices.end(), {a, a + 1, b, b, a + 1, b + 1});
        }
    return s;
}

// A billboard text of the area: 0.01 m a pixel, outlined, drawn over everything.
Label3D* area_label(Node3D* parent, const std::string& name, const std::string& text, int size, const Color& color,
                    const glm::vec3& at) {
    auto label = UiTheme::world_label(text, color, at.y);
    label->set_name(name);
    label->set_font_size(size);
    label->pixel_size = 0.01f;
    // Whole-number division: 64 / 8 is 8, and 44 / 8 gives 5, raised to 8. The outline grows only
    // from size 72 up.
    label->set_outline_size(std::max(8, size / 8));
    label->set_outline_modulate({0.35f, 0.12f, 0.25f, 1.0f});
    label->no_depth_test = true;
    Label3D* l = parent->add_child(std::move(label));
    l->set_position(at);
    return l;
}

// Anything but a string becomes its JSON text, so a number 5 turns into "5". This lets the callers
// of letter_data() read each field as a string.
std::string as_text(const Json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); }

// Does nothing while there is no sound service.
void cue(const char* name) {
    if (Sfx::instance) Sfx::instance->play(name);
}
}  // namespace

// ---- the letter's data

Json BirthdayParty::letter_data() {
    // The reserve letter. Fields of the file replace these one by one, so all three keys are
    // present as strings whatever the file holds, and show_letter_ and open_gift_ read them
    // without checking.
    Json out{{"to", "Ysna"}, {"from", "Talvino"}, {"letter", "¡Feliz cumpleaños!"}};
    const std::string dir =
        letter_dir.empty() ? (std::filesystem::path(Resources::root()) / DataRegistry::DATA_DIR).string() : letter_dir;
    const std::string path = (std::filesystem::path(dir) / LETTER).string();
    std::string text;
    JsonParseResult parsed;
    // A missing file, a failed read, broken JSON and a top level that is not an object all end in
    // the same reserve letter. The file is read anew on each call.
    if (file_exists(path) && read_text_file(path, &text)) parsed = parse_json(text, {DataRegistry::DATA_JSON_DEPTH});
    if (!parsed.ok || !parsed.value.is_object()) {
        log::warning(strf("[cumple] no se pudo leer %s: va la carta de reserva", {path}));
        return out;
    }
    // A key the file lacks keeps its reserve text, so a partial file still works.
    for (const char* key : {"to", "from", "letter"})
        if (const auto it = parsed.value.find(key); it != parsed.value.end()) out[key] = as_text(*it);
    return out;
}

// ---- the cake

void BirthdayParty::build_cake_(Node3D* root) {
    auto* cake = root->make_child<Node3D>("Torta");
    // What is walked on and bumped into: four stacked cylinders.
    auto* body = cake->make_child<StaticBody3D>("Cuerpo");
    // Each row is radius, height and bottom, the plate first. Every bottom is the sum of the
    // heights below it: 0.18, then 0.18 + 1.3 = 1.48, then 1.48 + 1.1 = 2.58.
    const float solid[4][3] = {{3.8f, 0.18f, 0.0f}, {3.1f, 1.3f, 0.18f}, {2.3f, 1.1f, 1.48f}, {1.5f, 1.0f, 2.58f}};
    for (int i = 0; i < 4; ++i)
        body->make_child<CollisionShape3D>(strf("Piso%d", {i}), Shape3D::cylinder(solid[i][0], solid[i][1]))
            ->set_position({0.0f, solid[i][2] + solid[i][1] / 2.0f, 0.0f});

    piece(cake, "Plato", primitives::cylinder(3.8f, 3.8f, 0.18f, 32, 1), {0.0f, 0.09f, 0.0f}, GOLD, 0.3f);
    struct Tier {
        float radius, height, bottom;
        Color color;
    };
    // The visible tiers repeat the last three rows of `solid`. Change both tables together, or
    // players will bump into a shape other than the one they see.
    const Tier tiers[3] = {{3.1f, 1.3f, 0.18f, {1.0f, 0.5f, 0.68f, 1.0f}},
                           {2.3f, 1.1f, 1.48f, {1.0f, 0.86f, 0.62f, 1.0f}},
                           {1.5f, 1.0f, 2.58f, {0.72f, 0.56f, 1.0f, 1.0f}}};
    // One mesh and one material serve all 26 strawberries: 10 on each of the two wide tiers and 6
    // on the top one.
    const MeshPtr berry = Mesh::from_surface(primitives::sphere(0.17f, 0.3f, 12, 6));
    const auto berry_mat = plain({0.95f, 0.15f, 0.25f, 1.0f}, 0.3f);
    for (int t = 0; t < 3; ++t) {
        const Tier& tier = tiers[t];
        const float top = tier.bottom + tier.height;
        piece(cake, strf("Piso%d", {t}), primitives::cylinder(tier.radius, tier.radius, tier.height, 32, 1),
              {0.0f, tier.bottom + tier.height / 2.0f, 0.0f}, tier.color, 0.7f);
        // The cream ring straddles the tier's upper edge, reaching 0.12 inward and 0.14 outward.
        // For the lowest tier that makes radii of 2.98 and 3.24.
        piece(cake, strf("Crema%d", {t}), torus(tier.radius - 0.12f, tier.radius + 0.14f), {0.0f, top, 0.0f},
              Color(1.0f), 0.4f);
        const int berries = tier.radius > 2.0f ? 10 : 6;
        for (int b = 0; b < berries; ++b) {
            const float a = 2.0f * PI * b / berries;
            auto* mi = cake->make_child<MeshInstance3D>(strf("Frutilla%d_%d", {t, b}));
            mi->mesh = berry;
            mi->material_override = berry_mat;
            const float r = tier.radius - 0.45f;
            mi->set_position({std::sin(a) * r, top + 0.12f, std::cos(a) * r});
        }
    }
    const MeshPtr candle = Mesh::from_surface(primitives::cylinder(0.07f, 0.07f, 0.7f, 12, 1));
    auto* flames = cake->make_child<Node3D>("Llamas");
    for (int i = 0; i < CANDLES; ++i) {
        const float a = 2.0f * PI * i / CANDLES;
        const glm::vec3 at(std::sin(a) * CANDLE_RING, CAKE_TOP, std::cos(a) * CANDLE_RING);
        auto* mi = cake->make_child<MeshInstance3D>(strf("Vela%d", {i}));
        mi->mesh = candle;
        // Six colours for seven candles: the last one, i = 6, takes the first colour again.
        mi->material_override = plain(PASTELS[i % 6], 0.5f);
        // Half of the 0.7 height, so the candle's foot rests on the cake.
        mi->set_position(at + glm::vec3(0.0f, 0.35f, 0.0f));
        // The flames rise from each tip: 42 sparks among the seven wicks.
        auto sparks = FxKit::sparks(42 / CANDLES, 0.45f, {1.0f, 0.65f, 0.2f, 1.0f}, 0.14f);
        sparks->set_name(strf("Llama%d", {i}));
        auto& sys = sparks->system;
        sys.direction = {0.0f, 1.0f, 0.0f};
        sys.spread = 12.0f;
        sys.velocity_min = 0.3f;
        sys.velocity_max = 0.7f;
        sys.gravity = {0.0f, 0.6f, 0.0f};
        sys.local_coords = false;
        CpuParticles3D* p = flames->add_child(std::move(sparks));
        // The wick's tip is at 0.7, so the flame starts 0.08 above it.
        p->set_position(at + glm::vec3(0.0f, 0.78f, 0.0f));
        p->set_emitting(true);
    }
    // blow() reaches the flames through this parent and stops every emitter among its children, so
    // flames have to be added here.
    flames_ = flames;

    hint_ = area_label(root, "Pista", I18n::t(HINT), 44, {1.0f, 0.95f, 0.85f, 1.0f}, {-2.5f, 3.0f, 7.5f});
    Label3D* title =
        area_label(root, "Titulo", strf(I18n::t(TITLE), {NAME}), 64, {1.0f, 0.72f, 0.85f, 1.0f}, {0.0f, 4.2f, 4.0f});
    // Built along with the cake but kept hidden until blow() shows it in place of the hint.
    title->hide();
    title_ = title;
}

// ---- blowing the candles out

void BirthdayParty::blow(bool local) {
    // Only the first blow counts. Clearing the flag at once makes a second call, local or from
    // another player, return before it repeats the effects or drops another gift.
    if (!candles_lit_ || !party_root_.get()) return;
    candles_lit_ = false;
    if (Node3D* flames = flames_.get())
        for (const auto& n : flames->children())
            if (auto* p = dynamic_cast<CpuParticles3D*>(n.get())) p->set_emitting(false);
    if (Label3D* h = hint_.get()) h->hide();
    if (Label3D* t = title_.get()) {
        // Starts at a fifth of its size and springs to full size, slightly overshooting on the
        // way.
        t->show();
        t->set_scale(glm::vec3(0.2f));
        create_tween()->tween_scale(t, glm::vec3(1.0f), 0.8).ease(Ease::OUT_BACK);
    }
    auto smoke = FxKit::dust(14, 1.2f, {0.85f, 0.85f, 0.9f, 0.7f});
    smoke->set_name("Humo");
    smoke->system.one_shot = true;
    CpuParticles3D* puff = add_child(std::move(smoke));
    // The smoke hangs from the party node and not from the cake, so it is placed in world space,
    // after it has been added.
    puff->set_global_position(CENTER + glm::vec3(0.0f, 4.2f, 0.0f));
    puff->set_emitting(true);
    WeakRef<CpuParticles3D> puff_ref(puff);
    FeatherBurst::spawn(this, CENTER + glm::vec3(0.0f, 4.5f, 0.0f), 60, 1.6f);
    if (fireworks) fireworks(*this, 4);
    cue("whirl");
    if (guests_cheer) guests_cheer(*this, false);
    // Only a blow made here is sent. Sending on one that came from another player would make the
    // message bounce between sessions.
    if (local) LagoonSession::get().send("cumple", {{"k", "blow"}});
    WeakRef<BirthdayParty> self(this);
    auto later = create_tween();
    later->tween_interval(GIFT_DELAY);
    // Runs GIFT_DELAY after the blow, when the smoke or the party may be gone, so it holds weak
    // references instead of `this`. The smoke is freed before the party is checked.
    later->tween_callback([self, local, puff_ref] {
        if (CpuParticles3D* p = puff_ref.get()) p->queue_free();
        BirthdayParty* party = self.get();
        if (!party) return;
        party->place_gift_();
        log::info(std::string("[cumple] ¡sopló las velas!") + (local ? "" : " (otro jugador)"));
    });
}

// ---- the gift

void BirthdayParty::place_gift_() {
    Node3D* area = area_.get();
    // One gift at a time: while the current one exists, another call changes nothing.
    if (gift_.get() || !area) return;
    auto* gift = area->make_child<Node3D>("Regalo");
    // Starts 7 above its resting place. Children of the area use GIFT_AT alone, while world
    // positions elsewhere add CENTER to it.
    gift->set_position(GIFT_AT + glm::vec3(0.0f, 7.0f, 0.0f));
    const Color pink{1.0f, 0.5f, 0.7f, 1.0f};
    piece(gift, "Caja", primitives::box({1.0f, 0.8f, 1.0f}), {0.0f, 0.4f, 0.0f}, pink, 0.5f);
    // The ribbons are 0.02 longer than the box, so they stand out 0.01 at each end instead of
    // lying in the same plane as its sides.
    piece(gift, "CintaX", primitives::box({1.02f, 0.8f, 0.16f}), {0.0f, 0.4f, 0.0f}, GOLD, 0.5f);
    piece(gift, "CintaZ", primitives::box({0.16f, 0.8f, 1.02f}), {0.0f, 0.4f, 0.0f}, GOLD, 0.5f);
    // The lid has its own node at the top of the box, so open_gift_ can move slab, ribbons and bow
    // as one.
    auto* lid = gift->make_child<Node3D>("Tapa");
    lid->set_position({0.0f, 0.8f, 0.0f});
    piece(lid, "Losa", primitives::box({1.1f, 0.2f, 1.1f}), {0.0f, 0.1f, 0.0f}, {1.0f, 0.62f, 0.78f, 1.0f}, 0.5f);
    piece(lid, "CintaX", primitives::box({1.12f, 0.21f, 0.16f}), {0.0f, 0.1f, 0.0f}, GOLD, 0.5f);
    piece(lid, "CintaZ", primitives::box({0.16f, 0.21f, 1.12f}), {0.0f, 0.1f, 0.0f}, GOLD, 0.5f);
    for (float side : {-1.0f, 1.0f}) {
        auto* bow = piece(lid, side < 0 ? "MonoI" : "MonoD", torus(0.1f, 0.2f, 20, 8), {side * 0.17f, 0.32f, 0.0f}, GOLD,
                          0.4f);
        // The ring stands up and leans outward.
        bow->set_rotation({PI / 2.0f, 0.0f, PI / 2.0f + side * 0.5f});
    }
    lid_ = lid;
    gift_ = gift;
    gift_opened_ = false;
    // A player already standing on the spot therefore counts as stepping onto it at the next
    // step_gift_.
    on_gift_ = false;
    // The label belongs to the area and not to the gift, so it hangs at its final height while the
    // box falls.
    gift_label_ = area_label(area, "RegaloTexto", strf(I18n::t(GIFT_LABEL), {NAME}), 40, {1.0f, 0.9f, 0.55f, 1.0f},
                             GIFT_AT + glm::vec3(0.0f, 2.3f, 0.0f));
    WeakRef<BirthdayParty> self(this);
    auto fall = create_tween();
    fall->tween_position(gift, GIFT_AT, 0.9).ease(Ease::OUT_BOUNCE);
    // Follows the fall in the same tween, so the feathers burst when the gift has landed.
    fall->tween_callback([self] {
        BirthdayParty* party = self.get();
        if (!party) return;
        FeatherBurst::spawn(party, CENTER + GIFT_AT + glm::vec3(0.0f, 0.6f, 0.0f), 20);
        log::info("[cumple] cae el regalo");
    });
}

void BirthdayParty::step_gift_(Player* p) {
    if (!gift_.get() || !p) return;
    const bool on = ground::distance(p->global_position(), CENTER + GIFT_AT) < GIFT_RADIUS;
    // Only the change from outside to inside opens the gift. A player who stays there does not get
    // the letter again after closing it; they have to leave the radius and come back.
    const bool stepped_on = on && !on_gift_;
    on_gift_ = on;
    if (stepped_on) open_gift_();
}

void BirthdayParty::open_gift_() {
    Node3D* gift = gift_.get();
    if (!gift) return;
    // The lid, feathers, fireworks and new label happen on the first visit only. Later visits go
    // straight to the letter.
    if (!gift_opened_) {
        gift_opened_ = true;
        if (Node3D* lid = lid_.get()) {
            auto fly = create_tween();
            // Lift and spin run together for 0.5 s. chain() then makes the drop wait for both, so
            // the lid comes to rest beside the box after 0.5 + 0.4 = 0.9 s.
            fly->set_parallel(true);
            fly->tween_position(lid, {0.9f, 2.0f, 0.4f}, 0.5).ease(Ease::OUT);
            fly->tween_vec3([lid] { return lid->rotation(); }, [lid](glm::vec3 r) { lid->set_rotation(r); },
                            {0.9f, 1.4f, 0.6f}, 0.5);
            fly->chain();
            fly->tween_position(lid, {1.1f, 0.12f, 0.6f}, 0.4).ease(Ease::IN);
        }
        FeatherBurst::spawn(this, gift->global_position() + glm::vec3(0.0f, 1.0f, 0.0f), 40, 1.2f);
        if (fireworks) fireworks(*this, 2);
        cue("whirl");
        if (Label3D* l = gift_label_.get()) l->set_text(strf(I18n::t("Para %s"), {letter_data()["to"].get<std::string>()}));
        log::info("[cumple] abre el regalo");
    }
    show_letter_();
}

// ---- the letter

Node* BirthdayParty::ui_() {
    // The layer is made on first use and found by name afterwards, so the name in both calls has
    // to match.
    Node* layer = get_node("UI");
    if (!layer) layer = add_child(std::make_unique<CanvasLayer>("UI", 7));
    return layer;
}

Control* BirthdayParty::letter() const { return letter_.get(); }

void BirthdayParty::close_letter() {
    if (Control* l = letter_.get()) l->queue_free();
    // queue_free removes the node later, so the reference is cleared by hand. Otherwise
    // show_letter_ could still find the closing letter and refuse to open a new one.
    letter_ = nullptr;
}

void BirthdayParty::show_letter_() {
    // An open letter stays as it is, so repeated calls do not stack panels.
    if (letter_.get()) return;
    const Json data = letter_data();
    auto* center = ui_()->make_child<CenterContainer>("Carta");
    center->set_anchors_preset(LayoutPreset::FULL_RECT);
    // This container covers the whole screen. Ignoring the mouse lets clicks beside the paper
    // reach what lies below.
    center->set_mouse_filter(MouseFilter::IGNORE);
    // Holds the outermost node, so close_letter() removes paper, text and buttons together.
    letter_ = center;

    auto* paper = center->make_child<PanelContainer>("Papel");
    paper->set_theme(UiTheme::theme());
    auto style = UiTheme::panel();
    style->set_content_margin_all(28.0f);
    paper->add_theme_stylebox_override("panel", style);
    auto* column = paper->make_child<VBoxContainer>("Columna");
    column->set_separation(14);
    // Adds a line at the end of the column, so the order of the calls is the order on the paper.
    auto text = [&](const std::string& name, const std::string& s, int size, HAlign align) {
        auto* l = column->make_child<Label>(name, s);
        l->set_font_size(size);
        l->set_font_color(UiTheme::INK);
        l->set_horizontal_alignment(align);
        return l;
    };
    text("Para", strf(I18n::t("Para %s"), {data["to"].get<std::string>()}), 30, HAlign::LEFT);
    Label* body = text("Cuerpo", data["letter"].get<std::string>(), 18, HAlign::LEFT);
    body->set_autowrap(true);
    // Wrapping needs a width to break lines at. The height is left at 0 so that the text decides
    // it.
    body->set_custom_minimum_size({620.0f, 0.0f});
    text("Firma", strf("— %s", {data["from"].get<std::string>()}), 22, HAlign::RIGHT);
    auto* row = column->make_child<HBoxContainer>("Botones");
    row->set_separation(16);
    row->set_size_flags_horizontal(SIZE_SHRINK_CENTER);
    WeakRef<BirthdayParty> self(this);
    auto* photo_button = row->make_child<Button>("Foto", I18n::t("Foto de grupo"));
    photo_button->pressed.connect(this, [self] {
        if (BirthdayParty* p = self.get()) {
            // Closed first, so letter() is already null when photo() starts.
            p->close_letter();
            p->photo(true);
        }
    });
    auto* close_button = row->make_child<Button>("Cerrar", I18n::t("Cerrar"));
    close_button->pressed.connect(this, [self] {
        if (BirthdayParty* p = self.get()) p->close_letter();
    });
    // The paper pops in about its centre.
    paper->set_scale(glm::vec2(0.8f));
    // The letter can be closed within the 0.35 s of the animation, so each step checks that the
    // paper still exists.
    WeakRef<PanelContainer> paper_ref(paper);
    create_tween()
        ->tween_float(
            [paper_ref](float s) {
                if (PanelContainer* pp = paper_ref.get()) {
                    // Worked out again at each step, because the container may give the paper its
                    // size only after the tween has begun.
                    pp->set_pivot_offset(pp->size() / 2.0f);
                    pp->set_scale(glm::vec2(s));
                }
            },
            0.8f, 1.0f, 0.35)
        .ease(Ease::OUT_BACK);
}

}  // namespace virla
