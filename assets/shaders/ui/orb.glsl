// A vitals orb: liquid up to the fill (red), health or mana (green 0 or 1), a hit
// flash (blue), inside a glass ball with a wooden-and-gold rim.
uniform vec4 health = vec4(0.86, 0.2, 0.18, 1.0);
uniform vec4 mana = vec4(0.22, 0.42, 0.95, 1.0);
uniform vec4 rim = vec4(0.42, 0.29, 0.17, 1.0);
uniform vec4 gold = vec4(0.95, 0.78, 0.38, 1.0);

#fragment
vec4 ui_fragment() {
    vec2 p = v_uv * 2.0 - 1.0;
    float d = length(p);
    float aa = 2.5 / max(v_size.x, 1.0);
    float disc = 1.0 - smoothstep(1.0 - aa, 1.0, d);
    vec3 liquid = mix(health.rgb, mana.rgb, step(0.5, v_color.g));
    float level = 1.0 - 2.0 * clamp(v_color.r, 0.0, 1.0);
    float wave = 0.03 * sin(p.x * 7.0 + u_time * 2.2) + 0.02 * sin(p.x * 13.0 - u_time * 3.1);
    float inside = smoothstep(level + wave - aa, level + wave + aa, p.y);
    vec3 glass = vec3(0.09, 0.06, 0.06) + vec3(0.05) * (1.0 - d);
    vec3 body = liquid * (1.15 - 0.45 * (p.y * 0.5 + 0.5));
    body += vec3(0.12) * (1.0 - smoothstep(0.0, 0.06, abs(p.y - level - wave))) * inside;
    vec3 col = mix(glass, body, inside);
    col += vec3(1.0, 0.9, 0.85) * clamp(v_color.b, 0.0, 1.0) * 0.45 * inside;
    float rim_band = smoothstep(0.82 - aa, 0.82 + aa, d);
    float gold_band = smoothstep(0.86 - aa, 0.86 + aa, d) * (1.0 - smoothstep(0.9 - aa, 0.9 + aa, d));
    vec3 wood = rim.rgb * (1.1 - 0.35 * (p.y * 0.5 + 0.5));
    col = mix(col, wood, rim_band);
    col = mix(col, gold.rgb, gold_band);
    float glint = (1.0 - smoothstep(0.0, 0.3, length((p - vec2(-0.32, -0.42)) * vec2(1.0, 1.6)))) * 0.5 * (1.0 - rim_band);
    col += vec3(glint);
    return vec4(col, disc * v_color.a);
}
