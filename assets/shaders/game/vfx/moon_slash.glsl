// Crescent slashes sweeping a full turn around the fighter, hitting at "hit_at".
#render transparent additive two_sided no_depth_write unshaded no_fog shadows_off
uniform float progress = 0.0;
uniform float hit_at = 0.5;
uniform float start_angle = 0.0;

#fragment
void fragment_main(inout SurfaceOut s) {
    vec2 p = (v_uv - vec2(0.5)) * 2.0;
    float r = length(p);
    // Angles as the effect passes them: the body's yaw (0 along +Z, growing toward +X)
    // plus a quarter turn, so "start_angle" points at the body's front.
    float a = atan(p.x, p.y) + 1.5707963;
    float sweep = clamp(progress / max(hit_at, 0.05), 0.0, 1.0);
    float head = start_angle + sweep * 6.2831853 * 1.25;
    float v = 0.0;
    for (int k = 0; k < 3; ++k) {
        float h = head - float(k) * 2.0943951;
        float behind = mod(h - a, 6.2831853);
        float tail = 1.0 - smoothstep(0.0, 2.2, behind);
        float thick = 0.05 + 0.22 * tail;
        float band = smoothstep(0.97 - thick - 0.12, 0.97 - thick, r) * (1.0 - smoothstep(0.93, 1.0, r));
        v += band * tail;
    }
    float fade = 1.0 - smoothstep(clamp(hit_at, 0.3, 0.95), 1.0, progress);
    float grow = smoothstep(0.0, 0.08, progress);
    v *= fade * grow;
    vec3 c = mix(vec3(0.72, 0.82, 1.0), vec3(1.0, 0.92, 0.7), smoothstep(0.85, 1.0, r));
    s.albedo = mix(c, vec3(1.0), 0.3) * v * 1.3;
    s.alpha = clamp(v, 0.0, 1.0);
}
