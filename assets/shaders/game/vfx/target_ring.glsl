// Selection ring on the ground: a soft band with four ticks that turn slowly.
#render transparent two_sided no_depth_write unshaded no_fog shadows_off
uniform vec4 color = vec4(1.0, 0.25, 0.18, 1.0);
uniform float intensity = 1.0;

#fragment
void fragment_main(inout SurfaceOut s) {
    vec2 p = (v_uv - vec2(0.5)) * 2.0;
    float r = length(p);
    float a = atan(p.y, p.x);
    float band = smoothstep(0.72, 0.8, r) * (1.0 - smoothstep(0.9, 0.97, r));
    float ticks = step(0.82, cos(4.0 * (a - u_time * 0.8))) * smoothstep(0.6, 0.66, r) * (1.0 - smoothstep(0.7, 0.74, r));
    float fill = 0.12 * smoothstep(0.3, 0.8, r) * (1.0 - smoothstep(0.8, 0.9, r));
    // A dark edge on both sides of the band keeps it apart from snow and sunlit grass.
    float edge = smoothstep(0.66, 0.72, r) * (1.0 - smoothstep(0.97, 1.0, r)) * (1.0 - band);
    float v = band + ticks * 0.9 + fill;
    vec3 c = mix(color.rgb, vec3(1.0), 0.15 * band);
    s.albedo = mix(c, color.rgb * 0.22, edge * (1.0 - ticks));
    s.alpha = clamp(max(v * 0.9, edge * 0.6), 0.0, 1.0) * intensity;
}
