// A round gauge for the interface: liquid up to the fill level carried in the drawing
// colour's red channel, a dark glass behind it, a wooden rim and a glint.
uniform vec4 liquid = vec4(0.86, 0.27, 0.24, 1.0);
uniform vec4 rim = vec4(0.36, 0.25, 0.16, 1.0);

#fragment
vec4 ui_fragment() {
    vec2 p = v_uv * 2.0 - 1.0;
    float d = length(p);
    float aa = 2.5 / max(v_size.x, 1.0);
    float disc = 1.0 - smoothstep(1.0 - aa, 1.0, d);
    float level = 1.0 - 2.0 * clamp(v_color.r, 0.0, 1.0);
    float wave = 0.035 * sin(p.x * 7.0 + u_time * 2.0);
    float inside = smoothstep(level + wave - aa, level + wave + aa, p.y);
    vec3 glass = vec3(0.17, 0.11, 0.08);
    vec3 col = mix(glass, liquid.rgb * (1.12 - 0.3 * (p.y * 0.5 + 0.5)), inside);
    float ring = smoothstep(0.84 - aa, 0.84 + aa, d);
    col = mix(col, rim.rgb, ring);
    float glint = (1.0 - smoothstep(0.0, 0.32, length(p - vec2(-0.34, -0.4)))) * 0.45 * (1.0 - ring);
    col += vec3(glint);
    return vec4(col, disc * v_color.a);
}
