// The mark over a mob that noticed its target: "!" (question flag 0) or "?" (1), popping in
// with a bounce and fading at the end of its life. Custom numbers: birth, life, question flag.
#render transparent two_sided no_depth_write no_depth_test unshaded no_fog shadows_off
uniform float now = 0.0;

#vertex
out float v_age;
void vertex_main(inout vec3 position, inout vec3 normal) {
    mat4 m = mat4(i_m0, i_m1, i_m2, i_m3);
    float life = max(i_custom.y, 0.01);
    v_age = mod(now - i_custom.x + 32.0, 32.0) / life;
    float k = clamp(v_age / 0.18, 0.0, 1.0);
    float pop = k < 1.0 ? sin(k * 2.2) / sin(2.2) * (1.0 + 0.25 * sin(k * 3.14159)) : 1.0;
    vec3 right = vec3(u_view[0][0], u_view[1][0], u_view[2][0]);
    vec3 up = vec3(u_view[0][1], u_view[1][1], u_view[2][1]);
    vec3 offset = (right * position.x * length(m[0].xyz) + up * position.y * length(m[1].xyz)) * pop;
    offset += up * 0.08 * length(m[1].xyz) * clamp(v_age, 0.0, 1.0);
    position = inverse(mat3(m)) * offset;
}

#fragment
in float v_age;
float seg(vec2 p, vec2 a, vec2 b, float r) {
    vec2 pa = p - a, ba = b - a;
    float h = clamp(dot(pa, ba) / dot(ba, ba), 0.0, 1.0);
    return length(pa - ba * h) - r;
}
void fragment_main(inout SurfaceOut s) {
    if (v_age > 1.0 || v_age < 0.0) discard;
    // Texture v runs down the quad; the mark is drawn with y up.
    vec2 p = (v_uv - vec2(0.5)) * vec2(2.0, -2.0);
    float d;
    if (v_custom.z > 0.5) {
        // "?": a hook and a dot.
        float ring = abs(length(p - vec2(0.0, 0.35)) - 0.3) - 0.11;
        bool keep = p.y > 0.35 || (p.x > 0.0 && p.y > 0.05);
        if (!keep) ring = 1.0;
        d = min(ring, seg(p, vec2(0.0, 0.05), vec2(0.0, -0.2), 0.11));
        d = min(d, length(p - vec2(0.0, -0.6)) - 0.14);
    } else {
        // "!": a bar and a dot.
        d = min(seg(p, vec2(0.0, 0.7), vec2(0.0, -0.2), 0.15), length(p - vec2(0.0, -0.6)) - 0.15);
    }
    float fill = 1.0 - smoothstep(-0.02, 0.02, d);
    float outline = 1.0 - smoothstep(0.06, 0.1, d);
    float fade = 1.0 - smoothstep(0.75, 1.0, v_age);
    s.albedo = mix(vec3(0.12, 0.06, 0.02), v_color.rgb, fill);
    s.alpha = outline * fade;
}
