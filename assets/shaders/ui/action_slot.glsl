// An action slot: the icon cell of the atlas, the cooldown sweep, the unusable shade
// and the ready flash, all from the drawing colour (red: cooldown still to run,
// green: icon index / 64, blue: 0.5 when unusable plus 0.25 × flash).
uniform sampler2D icons;
uniform vec4 frame = vec4(0.78, 0.6, 0.3, 1.0);
uniform vec4 frame_dark = vec4(0.24, 0.16, 0.1, 1.0);

#fragment
vec4 ui_fragment() {
    vec2 px = v_uv * v_size;
    float side = min(v_size.x, v_size.y);
    float border = max(2.0, side * 0.055);
    float radius = side * 0.14;
    vec2 q = abs(px - v_size * 0.5) - (v_size * 0.5 - vec2(radius));
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - radius;
    float shape = 1.0 - smoothstep(-0.75, 0.75, d);

    float index = floor(v_color.g * 64.0 + 0.5);
    vec2 cell = vec2(mod(index, 8.0), floor(index / 8.0));
    vec2 inner = clamp((px - vec2(border)) / max(v_size - vec2(2.0 * border), vec2(1.0)), 0.0, 1.0);
    vec2 uv = (cell + vec2(0.02) + inner * 0.96) / 8.0;
    vec3 col = texture(icons, uv).rgb;

    float unusable = step(0.5, v_color.b);
    float flash = clamp((v_color.b - 0.5 * unusable) * 4.0, 0.0, 1.0);
    if (unusable > 0.5) {
        float grey = dot(col, vec3(0.3, 0.5, 0.2));
        col = mix(col, vec3(grey) * vec3(0.55, 0.6, 0.85), 0.75);
    }
    // Cooldown sweep: the part still to run is dark, clockwise from the top.
    float remaining = clamp(v_color.r, 0.0, 1.0);
    vec2 c = px - v_size * 0.5;
    float a = atan(c.x, -c.y) / 6.2831853 + 0.5;  // 0 at the top, growing clockwise
    a = fract(a + 0.5);
    if (remaining > 0.0 && a > 1.0 - remaining) col *= 0.32;
    if (remaining > 0.0) {
        float edge = abs(a - (1.0 - remaining));
        col += vec3(0.5, 0.4, 0.2) * (1.0 - smoothstep(0.0, 0.012, edge)) * step(0.06, length(c) / side);
    }
    col += vec3(1.0, 0.9, 0.6) * flash * 0.55;

    float rim = 1.0 - smoothstep(-border - 0.75, -border + 0.75, d);
    vec3 frame_col = mix(frame.rgb, frame_dark.rgb, clamp(v_uv.y, 0.0, 1.0) * 0.6);
    frame_col = mix(frame_col, vec3(1.0, 0.92, 0.6), flash * 0.6);
    col = mix(frame_col, col, rim);
    return vec4(col, shape * v_color.a);
}
