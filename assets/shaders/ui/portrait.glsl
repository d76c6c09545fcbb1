// A portrait: the photo in a round frame over a warm backdrop, with a wooden and gold rim.
uniform sampler2D photo;
uniform vec4 backdrop_top = vec4(0.55, 0.72, 0.86, 1.0);
uniform vec4 backdrop_bottom = vec4(0.93, 0.84, 0.62, 1.0);
uniform vec4 rim = vec4(0.42, 0.29, 0.17, 1.0);
uniform vec4 gold = vec4(0.95, 0.78, 0.38, 1.0);

#fragment
vec4 ui_fragment() {
    vec2 p = v_uv * 2.0 - 1.0;
    float d = length(p);
    float aa = 2.5 / max(v_size.x, 1.0);
    float disc = 1.0 - smoothstep(1.0 - aa, 1.0, d);
    vec3 col = mix(backdrop_top.rgb, backdrop_bottom.rgb, v_uv.y);
    vec4 shot = texture(photo, v_uv);
    col = mix(col, shot.rgb, shot.a);
    float rim_band = smoothstep(0.86 - aa, 0.86 + aa, d);
    float gold_band = smoothstep(0.88 - aa, 0.88 + aa, d) * (1.0 - smoothstep(0.93 - aa, 0.93 + aa, d));
    col = mix(col, rim.rgb * (1.1 - 0.3 * v_uv.y), rim_band);
    col = mix(col, gold.rgb, gold_band);
    return vec4(col, disc * v_color.a);
}
