/*
 * Turns text with bracket tags into positioned runs and marks, and draws them in a label. Parser
 * makes one pass over the markup and builds a tree of Elem nodes, each carrying the style in force
 * at that point. Flow then walks the tree, measures with the fonts, wraps lines and calls itself
 * for list items and table cells. layout_rich_text joins the two; the label caches its result and
 * paints marks before text.
 */
#include "engine/ui/rich_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace virla {

namespace {

// A node of the parsed tree. TEXT uses text and style, BREAK just its style; LIST and TABLE keep
// one inner vector per item or cell in parts, which is how they nest.
struct Elem {
    enum Kind { TEXT, BREAK, LIST, TABLE } kind = TEXT;
    std::string text;
    RichStyle style;
    std::vector<std::vector<Elem>> parts;  // list items or table cells
    int columns = 2;
};

// Recursive reader of the markup. Nested parse calls share i_, so the outer call goes on right
// after the inner one's closing tag. The string is held by reference and must outlive the parser.
// stack_ starts with the base style and is not emptied, so back() is valid.
class Parser {
public:
    Parser(const std::string& s, const RichStyle& base) : s_(s) { stack_.push_back(base); }

    // Reads up to and past the tag named by until, or to the end of the string when it is empty or
    // the tag is absent. An unclosed list thus takes in the rest of the text.
    std::vector<Elem> parse(const std::string& until) {
        std::vector<Elem> out;
        while (i_ < s_.size()) {
            std::size_t open = s_.find('[', i_);
            if (open == std::string::npos) {
                text_(out, s_.substr(i_));
                i_ = s_.size();
                break;
            }
            if (open > i_) text_(out, s_.substr(i_, open - i_));
            std::size_t close = s_.find(']', open);
            if (close == std::string::npos) {
                // A bracket with no partner is plain text, together with what follows it.
                text_(out, s_.substr(open));
                i_ = s_.size();
                break;
            }
            std::string tag = s_.substr(open + 1, close - open - 1);
            i_ = close + 1;
            // Tested before tag_, which does not know "/ul" or "/cell" and would have them printed
            // as text.
            if (!until.empty() && tag == until) return out;
            if (!tag_(out, tag)) text_(out, "[" + tag + "]");
        }
        return out;
    }

private:
    // Splits at newlines: "a", two newlines and "b" become TEXT, BREAK, BREAK, TEXT. Empty pieces
    // are skipped, but each newline leaves its BREAK.
    void text_(std::vector<Elem>& out, const std::string& t) {
        std::size_t start = 0;
        while (true) {
            std::size_t nl = t.find('\n', start);
            std::string piece = t.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
            if (!piece.empty()) {
                Elem e;
                e.kind = Elem::TEXT;
                e.text = piece;
                e.style = stack_.back();
                out.push_back(std::move(e));
            }
            if (nl == std::string::npos) break;
            Elem b;
            b.kind = Elem::BREAK;
            b.style = stack_.back();
            out.push_back(std::move(b));
            start = nl + 1;
        }
    }

    void push_(const RichStyle& s) { stack_.push_back(s); }
    void pop_() {
        // The base style stays, so an extra closing tag changes nothing.
        if (stack_.size() > 1) stack_.pop_back();
    }

    bool tag_(std::vector<Elem>& out, const std::string& tag) {
        std::string name = tag, arg;
        std::size_t eq = tag.find('=');
        if (eq != std::string::npos) {
            name = tag.substr(0, eq);
            arg = tag.substr(eq + 1);
        }
        // Opening tags push a copy of the current style with their own change, so a colour inside
        // bold stays bold.
        RichStyle s = stack_.back();
        if (name == "b" && arg.empty()) {
            s.bold = true;
            push_(s);
        } else if (name == "i" && arg.empty()) {
            s.italic = true;
            push_(s);
        } else if (name == "color") {
            if (!parse_color(arg, &s.color)) return false;
            push_(s);
        } else if (name == "bgcolor") {
            if (!parse_color(arg, &s.bg)) return false;
            s.has_bg = true;
            push_(s);
        } else if (name == "font_size") {
            int n = std::atoi(arg.c_str());
            // atoi gives 0 for a word, so "[font_size=big]" is refused and shown as written.
            if (n <= 0) return false;
            s.size = n;
            push_(s);
        } else if (name == "/b" || name == "/i" || name == "/color" || name == "/bgcolor" || name == "/font_size") {
            // Closing tags aren't matched by name: they drop the newest style, so style tags have
            // to nest.
            pop_();
        } else if (name == "lb") {
            text_(out, "[");
        } else if (name == "rb") {
            text_(out, "]");
        } else if (name == "ul" && arg.empty()) {
            std::vector<Elem> inner = parse("/ul");
            Elem list;
            list.kind = Elem::LIST;
            list.style = stack_.back();
            std::vector<Elem> item;
            for (auto& e : inner) {
                // Newlines separate the items. Those after the opening tag or before the closing
                // one find item empty and add nothing, so blank lines give no bullets.
                if (e.kind == Elem::BREAK) {
                    if (!item.empty()) list.parts.push_back(std::move(item));
                    // A moved-from vector has no specified content; clearing it makes it usable
                    // for the next item.
                    item.clear();
                } else {
                    item.push_back(std::move(e));
                }
            }
            // The last item may end at the closing tag without a newline.
            if (!item.empty()) list.parts.push_back(std::move(item));
            out.push_back(std::move(list));
        } else if (name == "table") {
            Elem table;
            table.kind = Elem::TABLE;
            // At least one column, since Flow divides by this count; an argument that isn't a
            // number counts as 1.
            table.columns = std::max(1, arg.empty() ? 1 : std::atoi(arg.c_str()));
            table.style = stack_.back();
            // Just the cells' contents are kept. Text between cells is passed over, so the markup
            // may put them on lines of their own.
            while (i_ < s_.size()) {
                std::size_t open = s_.find('[', i_);
                if (open == std::string::npos) {
                    i_ = s_.size();
                    break;
                }
                std::size_t close = s_.find(']', open);
                if (close == std::string::npos) {
                    i_ = s_.size();
                    break;
                }
                std::string t = s_.substr(open + 1, close - open - 1);
                i_ = close + 1;
                if (t == "/table") break;
                // A cell may carry margins ("cell padding=l,t,r,b"); the table keeps its own spacing.
                if (t == "cell" || t.rfind("cell ", 0) == 0) table.parts.push_back(parse("/cell"));
            }
            out.push_back(std::move(table));
        } else {
            return false;
        }
        return true;
    }

    const std::string& s_;
    std::size_t i_ = 0;
    std::vector<RichStyle> stack_;
};

bool same_style(const RichStyle& a, const RichStyle& b) {
    // Background colours count only when a background is set; otherwise a leftover bg could keep
    // equal-looking pieces from merging.
    return a.bold == b.bold && a.italic == b.italic && a.color == b.color && a.has_bg == b.has_bg &&
           (!a.has_bg || a.bg == b.bg) && a.size == b.size;
}

// Places elements into lines. With record off it measures without storing runs or marks, which is
// how table columns learn their natural widths.
struct Flow {
    RichLayout& out;
    float line_sep;
    float table_sep;
    bool record;

    struct Piece {
        std::string text;
        RichStyle style;
        float x;
        float width;
    };

    // Lays elems out from x0 with y as the top, and returns the y below the last line, line_sep
    // included. A width of 0 means no wrapping. used, when given, grows to the furthest right
    // edge, counted from x0.
    float run(const std::vector<Elem>& elems, float x0, float width, float y, float* used) {
        std::vector<Piece> line;
        float cx = x0;
        RichStyle last_style = elems.empty() ? RichStyle{} : elems.front().style;
        // Ends the current line: trims it, finds its height, stores it and moves y down. With
        // nothing in the line it does nothing unless empty_line asks for a blank one.
        auto flush = [&](bool empty_line) {
            if (line.empty() && !empty_line) return;
            // Trailing blanks take no room at a line's end.
            while (!line.empty()) {
                Piece& p = line.back();
                std::size_t end = p.text.find_last_not_of(' ');
                // A piece made of blanks goes entirely, and the piece before it is then trimmed in
                // turn.
                if (end == std::string::npos) {
                    line.pop_back();
                    continue;
                }
                if (end + 1 < p.text.size()) {
                    p.text.erase(end + 1);
                    p.width = Fonts::get(p.style.bold, p.style.italic)->text_width(p.text, p.style.size);
                }
                break;
            }
            float asc = 0.0f, desc = 0.0f;
            // A blank line has no pieces to measure, so it takes its height from the latest style.
            if (line.empty()) {
                FontPtr f = Fonts::get(last_style.bold, last_style.italic);
                asc = f->ascent(last_style.size);
                desc = f->descent(last_style.size);
            }
            for (auto& p : line) {
                FontPtr f = Fonts::get(p.style.bold, p.style.italic);
                // The largest ascent sets a shared baseline: with ascents of 12 and 20, both
                // pieces sit at y + 20.
                asc = std::max(asc, f->ascent(p.style.size));
                desc = std::max(desc, f->descent(p.style.size));
            }
            for (auto& p : line) {
                if (record) {
                    RichRun r;
                    r.text = p.text;
                    r.position = glm::vec2(p.x, y + asc);
                    r.width = p.width;
                    r.line_top = y;
                    r.line_height = asc + desc;
                    r.style = p.style;
                    if (p.style.has_bg)
                        out.marks.push_back(RichMark{Rect2(p.x - 1.0f, y, p.width + 2.0f, asc + desc), p.style.bg, false});
                    out.runs.push_back(std::move(r));
                }
                // Outside the record test on purpose: measuring runs need this width and nothing
                // else.
                if (used) *used = std::max(*used, p.x + p.width - x0);
            }
            y += asc + desc + line_sep;
            line.clear();
            cx = x0;
        };
        for (const Elem& e : elems) {
            last_style = e.style;
            if (e.kind == Elem::TEXT) {
                FontPtr f = Fonts::get(e.style.bold, e.style.italic);
                std::size_t i = 0;
                while (i < e.text.size()) {
                    // Tokens are runs of blanks or of non-blanks, so a line can break before a
                    // word but not inside one.
                    bool space = e.text[i] == ' ';
                    std::size_t j = i;
                    while (j < e.text.size() && (e.text[j] == ' ') == space) ++j;
                    std::string tok = e.text.substr(i, j - i);
                    i = j;
                    // Blanks that open a paragraph, item or cell are kept as indentation; after a
                    // wrap the flag is false and they go.
                    if (space && line.empty() && cx == x0 && !out_is_para_start_) {
                        // Blanks at the start of a wrapped line are dropped.
                        continue;
                    }
                    float w = f->text_width(tok, e.style.size);
                    // With width 100, a word of 40 at 70 would reach 110 and wraps. A word too
                    // wide for the whole line stays on an empty one and overhangs, because moving
                    // it down would not help. The small margin forgives float rounding.
                    if (!space && width > 0.0f && cx + w > x0 + width + 0.01f && !line.empty()) {
                        flush(false);
                        out_is_para_start_ = false;
                    }
                    // Neighbouring tokens of one style join into a single run, measured whole, so
                    // the next token starts where the joined text really ends.
                    if (!line.empty() && same_style(line.back().style, e.style) &&
                        std::abs(line.back().x + line.back().width - cx) < 0.01f) {
                        Piece& p = line.back();
                        p.text += tok;
                        p.width = f->text_width(p.text, e.style.size);
                        cx = p.x + p.width;
                    } else {
                        line.push_back(Piece{tok, e.style, cx, w});
                        cx += w;
                    }
                }
            } else if (e.kind == Elem::BREAK) {
                // Passing true lets a newline on an empty line make a blank one.
                flush(true);
                out_is_para_start_ = true;
            } else if (e.kind == Elem::LIST) {
                // Ends text standing before the list, without adding a blank line if there is
                // none.
                flush(false);
                // At size 16 the indent is 20.8 rounded to 21, and the bullet's radius below is
                // 2.56.
                float indent = std::round(e.style.size * 1.3f);
                for (const auto& item : e.parts) {
                    FontPtr f = Fonts::get(false, false);
                    float asc = f->ascent(e.style.size);
                    float r = std::max(2.0f, e.style.size * 0.16f);
                    if (record)
                        out.marks.push_back(RichMark{Rect2(x0 + indent * 0.4f - r, y + asc * 0.62f - r, 2 * r, 2 * r),
                                                     e.style.color, true});
                    out_is_para_start_ = true;
                    float sub_used = 0.0f;
                    // The item is laid out in what is left beside the indent, and its returned y
                    // is the top of the next. A list inside an item is indented again by the same
                    // path.
                    y = run(item, x0 + indent, width > 0 ? width - indent : 0.0f, y, &sub_used);
                    if (used) *used = std::max(*used, indent + sub_used);
                }
                out_is_para_start_ = true;
            } else if (e.kind == Elem::TABLE) {
                flush(false);
                const int n = e.columns;
                std::vector<float> natural(static_cast<std::size_t>(n), 0.0f);
                for (std::size_t c = 0; c < e.parts.size(); ++c) {
                    RichLayout scratch;
                    // First pass: each cell is measured unwrapped by a separate Flow, so neither
                    // the real layout nor this paragraph flag is touched.
                    Flow probe{scratch, line_sep, table_sep, false};
                    float w = 0.0f;
                    probe.run(e.parts[c], 0.0f, 0.0f, 0.0f, &w);
                    // Cells come row by row, so the remainder gives the column, and a column is as
                    // wide as its widest cell.
                    natural[c % static_cast<std::size_t>(n)] = std::max(natural[c % static_cast<std::size_t>(n)], w);
                }
                float total = 0.0f;
                for (float w : natural) total += w;
                float avail = width > 0.0f ? width - table_sep * static_cast<float>(n - 1) : total;
                std::vector<float> cols = natural;
                // Too wide a table shrinks in proportion. For width 200, a gap of 10 and natural
                // widths 300 and 80, avail is 190 and the columns become 150 and 40. A table that
                // fits keeps its natural widths and is not stretched.
                if (width > 0.0f && total > avail && total > 0.0f)
                    for (auto& w : cols) w = std::floor(avail * w / total);
                std::vector<float> cx0(static_cast<std::size_t>(n), x0);
                // A column starts after the one before it plus the gap: 0 and 160 in that example
                // when x0 is 0.
                for (int c = 1; c < n; ++c)
                    cx0[static_cast<std::size_t>(c)] = cx0[static_cast<std::size_t>(c - 1)] + cols[static_cast<std::size_t>(c - 1)] + table_sep;
                // A short last row still counts: five cells in two columns make three rows, and
                // the inner loop stops after the fifth cell.
                for (std::size_t row = 0; row * static_cast<std::size_t>(n) < e.parts.size(); ++row) {
                    float bottom = y;
                    for (int c = 0; c < n; ++c) {
                        std::size_t idx = row * static_cast<std::size_t>(n) + static_cast<std::size_t>(c);
                        if (idx >= e.parts.size()) break;
                        out_is_para_start_ = true;
                        float w = 0.0f;
                        float yy = run(e.parts[idx], cx0[static_cast<std::size_t>(c)], cols[static_cast<std::size_t>(c)], y, &w);
                        // Cells of a row share the same top; the tallest decides where the next
                        // row starts.
                        bottom = std::max(bottom, yy);
                        if (used) *used = std::max(*used, cx0[static_cast<std::size_t>(c)] - x0 + w);
                    }
                    y = bottom;
                }
                out_is_para_start_ = true;
            }
        }
        // The last line has no BREAK behind it, so it is stored here.
        flush(false);
        return y;
    }

    bool out_is_para_start_ = true;
};

}  // namespace

// Accepts the names below in lower case, or # with 3, 6 or 8 hex digits, the last two of 8 being
// alpha. On failure it returns false and leaves out unchanged.
bool parse_color(const std::string& text, Color* out) {
    static const std::pair<const char*, Color> names[] = {
        {"white", Color(1, 1, 1, 1)},     {"black", Color(0, 0, 0, 1)},      {"red", Color(1, 0.25f, 0.2f, 1)},
        {"green", Color(0.3f, 0.8f, 0.3f, 1)}, {"blue", Color(0.3f, 0.5f, 1, 1)}, {"yellow", Color(1, 0.9f, 0.3f, 1)},
        {"gray", Color(0.6f, 0.6f, 0.6f, 1)}, {"grey", Color(0.6f, 0.6f, 0.6f, 1)}, {"transparent", Color(0, 0, 0, 0)},
    };
    for (const auto& [n, c] : names)
        if (text == n) {
            *out = c;
            return true;
        }
    if (text.size() < 2 || text[0] != '#') return false;
    std::string h = text.substr(1);
    // strtoul would also take signs and blanks, so the digits are checked beforehand.
    for (char ch : h)
        if (!std::isxdigit(static_cast<unsigned char>(ch))) return false;
    auto byte = [&](std::size_t at, std::size_t len) {
        unsigned v = static_cast<unsigned>(std::strtoul(h.substr(at, len).c_str(), nullptr, 16));
        // One digit stands for itself doubled: 8 becomes 8 * 17 = 136, which is 88 in hex, so #f80
        // equals #ff8800.
        return len == 1 ? static_cast<float>(v * 17) / 255.0f : static_cast<float>(v) / 255.0f;
    };
    if (h.size() == 3) *out = Color(byte(0, 1), byte(1, 1), byte(2, 1), 1.0f);
    else if (h.size() == 6) *out = Color(byte(0, 2), byte(2, 2), byte(4, 2), 1.0f);
    else if (h.size() == 8) *out = Color(byte(0, 2), byte(2, 2), byte(4, 2), byte(6, 2));
    else return false;
    return true;
}

std::string color_hex(const Color& c) {
    // Clamping keeps each channel to two hex digits, so six digits and the terminator fit buf.
    // Alpha is not written.
    auto b = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02x%02x%02x", b(c.r), b(c.g), b(c.b));
    return std::string("#") + buf;
}

RichLayout layout_rich_text(const std::string& markup, const RichStyle& base, float width, float line_sep,
                            float table_sep) {
    Parser parser(markup, base);
    std::vector<Elem> elems = parser.parse("");
    RichLayout out;
    Flow flow{out, line_sep, table_sep, true};
    float used = 0.0f;
    float y = flow.run(elems, 0.0f, width, 0.0f, &used);
    // run adds line_sep after the last line as well, so one is taken off: two lines of 20 with a
    // gap of 4 end at 48 and give a height of 44. Empty markup gives 0.
    out.size = glm::vec2(std::ceil(used), std::ceil(std::max(y - line_sep, 0.0f)));
    return out;
}

std::string strip_rich_tags(const std::string& markup) {
    // Laid out without wrapping, so new lines in the result come from the markup's own structure,
    // not from a width.
    RichLayout l = layout_rich_text(markup, RichStyle{}, 0.0f);
    std::string s;
    float last_top = -1.0f;
    for (const auto& r : l.runs) {
        // A change of line_top marks a new line; -1 means no run yet. Blank lines leave no runs,
        // so several newlines in a row come out as one.
        if (last_top >= 0.0f && r.line_top != last_top) s += "\n";
        s += r.text;
        last_top = r.line_top;
    }
    return s;
}

// ---------------------------------------------------------------- control

RichTextLabel::RichTextLabel(std::string name, std::string markup) : Control(std::move(name)), text_(std::move(markup)) {
    set_mouse_filter(MouseFilter::PASS);
}

void RichTextLabel::set_text(std::string markup) {
    if (markup == text_) return;
    text_ = std::move(markup);
    queue_layout();
}

RichStyle RichTextLabel::base_style_() const {
    RichStyle s;
    s.color = get_theme_color("default_color");
    s.size = get_theme_font_size("font_size");
    return s;
}

// Keeps the latest layout and builds it again when the key differs. The reference leads to that
// cache, so a later call may change what it shows.
const RichLayout& RichTextLabel::layout() const {
    RichStyle s = base_style_();
    // At least 1, because 0 would tell layout_rich_text not to wrap.
    float w = autowrap_ ? std::max(size().x, 1.0f) : 0.0f;
    std::string key = text_ + "\x01" + std::to_string(w) + "\x01" + std::to_string(s.size) + color_hex(s.color);
    if (key != cache_key_) {
        cache_ = layout_rich_text(text_, s, w, static_cast<float>(get_theme_constant("line_separation")),
                                  static_cast<float>(get_theme_constant("table_h_separation")));
        cache_key_ = key;
    }
    return cache_;
}

// Measures the unwrapped text outside the cache, so asking for it does not push out the wrapped
// layout. Each call does a full layout.
float RichTextLabel::content_width() const {
    return layout_rich_text(text_, base_style_(), 0.0f, static_cast<float>(get_theme_constant("line_separation")),
                            static_cast<float>(get_theme_constant("table_h_separation")))
        .size.x;
}

glm::vec2 RichTextLabel::get_minimum_size() const {
    glm::vec2 out(0.0f);
    if (!autowrap_) out.x = content_width();
    // Before the label has a width, wrapping at 1 pixel would give a huge height, so 0 is reported
    // instead.
    if (fit_content_) out.y = (autowrap_ && size().x <= 0.0f) ? 0.0f : layout().size.y;
    return out;
}

void RichTextLabel::draw(Canvas& canvas) {
    const RichLayout& l = layout();
    // Marks come first so that backgrounds lie under the text.
    for (const auto& m : l.marks) {
        if (m.bullet) canvas.draw_circle(m.rect.center(), m.rect.size.x * 0.5f, m.color);
        else canvas.draw_rounded_rect(m.rect, 3.0f, m.color);
    }
    const int outline = get_theme_constant("outline_size");
    const Color oc = get_theme_color("font_outline_color");
    for (const auto& r : l.runs) {
        FontPtr f = Fonts::get(r.style.bold, r.style.italic);
        // The outline goes under the glyphs; drawn after them it would cover their edges.
        if (outline > 0) canvas.draw_string_outline(*f, r.position, r.text, r.style.size, outline, oc);
        canvas.draw_string(*f, r.position, r.text, r.style.size, r.style.color);
    }
}

}  // namespace virla
