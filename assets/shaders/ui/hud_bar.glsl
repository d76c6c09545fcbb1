// A HUD bar: the fill (red) from the left in a top-to-bottom gradient, a trail
// (green) of the part just lost, tick marks and a dark band behind the centred label.
uniform vec4 fill_top = vec4(1.0, 0.9, 0.5, 1.0);
uniform vec4 fill_bottom = vec4(0.7, 0.5, 0.15, 1.0);
uniform vec4 trail_color = vec4(1.0, 0.92, 0.75, 1.0);
uniform vec4 back = vec4(0.1, 0.07, 0.05, 0.9);
uniform vec4 border = vec4(0.62, 0.48, 0.26, 1.0);
uniform float ticks = 0.0;
uniform float sheen = 1.0;
uniform float label_width = 0.0;

#fragment
vec4 ui_fragment() {
    vec2 px = v_uv * v_size;
    float fill = clamp(v_color.r, 0.0, 1.0);
    float trail = clamp(v_color.g, 0.0, 1.0);
    float inset = 2.0;
    vec2 ip = px - vec2(inset);
    vec2 isz = max(v_size - vec2(2.0 * inset), vec2(1.0));
    float x = ip.x / isz.x;
    float y = clamp(ip.y / isz.y, 0.0, 1.0);
    vec3 col = back.rgb;
    float a = back.a;
    if (x < trail && x >= fill) col = trail_color.rgb * 0.85;
    if (x < fill) {
        col = mix(fill_top.rgb, fill_bottom.rgb, y);
        col += vec3(0.25) * sheen * (1.0 - smoothstep(0.0, 0.35, y));
        col += vec3(0.2) * (1.0 - smoothstep(0.0, 2.0, abs(ip.x - fill * isz.x)));
    }
    if (ticks > 0.5) {
        float t = fract(x * ticks);
        float w = 1.0 / isz.x * ticks;
        if (t < w && x > 0.01 && x < 0.99) col *= 0.6;
    }
    // A darker band behind the label keeps its text readable over any fill.
    if (label_width > 0.0) {
        float half_w = label_width * 0.5 + 12.0;
        float dx = abs(px.x - v_size.x * 0.5);
        col *= mix(0.62, 1.0, smoothstep(half_w - 10.0, half_w, dx));
    }
    bool edge = px.x < inset || px.y < inset || px.x > v_size.x - inset || px.y > v_size.y - inset;
    if (edge) {
        col = border.rgb;
        a = 1.0;
    } else {
        a = max(a, step(0.0001, fill) * step(x, fill));
        a = max(a, back.a);
    }
    return vec4(col, a * v_color.a);
}
