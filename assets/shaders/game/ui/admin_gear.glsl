// The test panel's gear button: a toothed wheel of dark wood warming to gold with its glow
// (1 open, 0.5 hovered, 0 at rest), with a soft dark ring round it and a hole in the middle.
uniform float glow = 0.0;
uniform vec4 wood = vec4(0.3, 0.2, 0.13, 1.0);
uniform vec4 gold = vec4(0.95, 0.78, 0.38, 1.0);
uniform vec4 outline = vec4(0.08, 0.05, 0.04, 1.0);

#fragment
vec4 ui_fragment() {
    vec2 p = v_uv * 2.0 - 1.0;
    float d = length(p);
    float aa = 2.5 / max(v_size.x, 1.0);
    float a = atan(p.y, p.x);
    // Eight square-ish teeth between the inner and outer radius.
    float tooth = smoothstep(-0.25, 0.25, cos(a * 8.0));
    float r = mix(0.64, 0.84, tooth);
    float wheel = 1.0 - smoothstep(r - aa, r + aa, d);
    float hole = smoothstep(0.26 - aa, 0.26 + aa, d);
    float ring = (1.0 - smoothstep(1.0 - aa, 1.0, d)) * 0.55;
    float g = clamp(glow, 0.0, 1.0);
    vec3 body = mix(wood.rgb, gold.rgb, 0.35 + 0.65 * g) * (1.12 - 0.3 * (p.y * 0.5 + 0.5));
    body += gold.rgb * 0.25 * g * (1.0 - smoothstep(0.3, 0.7, d));
    vec3 col = mix(outline.rgb, body, wheel * hole);
    float alpha = max(ring, wheel);
    return vec4(col, alpha * v_color.a);
}
