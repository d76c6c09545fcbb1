// A flat glowing tint: the material's colour times a global tint, fading with "intensity".
#render transparent additive two_sided no_depth_write unshaded no_fog
uniform vec4 color = vec4(1.0, 0.6, 0.2, 1.0);
uniform float intensity = 1.0;
uniform vec4 world_tint;

#fragment
void fragment_main(inout SurfaceOut s) {
    vec2 d = v_uv - vec2(0.5);
    float fall = clamp(1.0 - length(d) * 2.0, 0.0, 1.0);
    s.albedo = color.rgb * (world_tint.a > 0.0 ? world_tint.rgb : vec3(1.0));
    s.alpha = fall * intensity;
}
