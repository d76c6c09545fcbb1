// A soft shaft of evening light on a unit square: brightest down its middle, fading to
// nothing at both sides, at the foot and toward the top; it slowly breathes. Added over
// what lies behind it, so it only ever brightens.
#render transparent additive two_sided no_depth_write unshaded shadows_off
uniform vec4 color = vec4(1.0, 0.86, 0.62, 1.0);
uniform float strength = 0.16;

#fragment
void fragment_main(inout SurfaceOut s) {
    float across = 1.0 - abs(v_uv.x * 2.0 - 1.0);
    float side = smoothstep(0.0, 0.8, across);
    float h = 1.0 - v_uv.y;  // 0 at the foot, 1 at the top
    float along = smoothstep(0.0, 0.15, h) * (1.0 - smoothstep(0.45, 1.0, h));
    float breathe = 0.85 + 0.15 * sin(u_time * 0.6 + v_world_pos.x * 0.7);
    s.albedo = vec3(0.0);
    s.emission = color.rgb;
    s.alpha = clamp(side * along * breathe * strength, 0.0, 1.0);
}
