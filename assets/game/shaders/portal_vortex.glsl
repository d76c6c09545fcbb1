// The frost portal's vortex: a disc of icy light swirling inward, brightest at its rim, clear
// toward the middle so the far side shows through faintly. The quad's uv spans the disc.
#render transparent two_sided no_depth_write unshaded shadows_off
uniform vec4 tint = vec4(0.62, 0.86, 1.0, 1.0);

#fragment
void fragment_main(inout SurfaceOut s) {
    vec2 p = v_uv * 2.0 - 1.0;
    float r = length(p);
    if (r > 1.0) discard;
    float a = atan(p.y, p.x);
    float swirl = 0.5 + 0.5 * sin(a * 3.0 + r * 9.0 - u_time * 2.4);
    float rim = smoothstep(0.55, 0.98, r) * (1.0 - smoothstep(0.97, 1.0, r));
    vec3 col = mix(tint.rgb * 0.8, vec3(0.9, 0.97, 1.0), 0.25 * swirl + 0.35 * rim);
    s.albedo = col;
    s.emission = vec3(0.0);
    s.alpha = clamp(0.35 + 0.45 * swirl * r + 0.5 * rim, 0.0, 0.92);
}
