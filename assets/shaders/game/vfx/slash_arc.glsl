// The swing arc: a crescent sweeping around the attacker from one side of its front to the other.
#render transparent additive two_sided no_depth_write unshaded no_fog shadows_off
uniform vec4 color = vec4(1.0, 0.95, 0.82, 1.0);
uniform float arc = 2.0;
uniform float progress = 0.0;
uniform float intensity = 1.0;
uniform float mirror = 1.0;

#fragment
void fragment_main(inout SurfaceOut s) {
    vec2 p = (v_uv - vec2(0.5)) * 2.0;
    float r = length(p);
    // Angle from the front (local +Z, the bearer's forward), positive toward +X; mirrored
    // swings run the other way.
    float a = atan(p.x, p.y) * mirror;
    float half_arc = arc * 0.5;
    float head = mix(-half_arc, half_arc, progress);
    float behind = head - a;                      // how far the point trails the head
    float trail = max(arc * 0.75, 0.6);
    float in_swing = step(-half_arc - 0.01, a) * step(0.0, behind) * (1.0 - smoothstep(0.0, trail, behind));
    if (arc > 6.2) in_swing = (1.0 - smoothstep(0.0, trail, mod(head - a, 6.2831853))) * step(0.0, progress);
    float thick = mix(0.08, 0.3, in_swing);
    float band = smoothstep(1.0 - thick - 0.25, 1.0 - thick * 0.3, r) * (1.0 - smoothstep(0.93, 1.0, r));
    float edge = 1.0 - smoothstep(0.0, 0.05, abs(r - 0.9));
    float v = in_swing * (band * 0.8 + edge * 0.9);
    s.albedo = mix(color.rgb, vec3(1.0), edge * 0.5) * v * 1.4;
    s.alpha = clamp(v, 0.0, 1.0) * intensity;
}
