// A glowing streak along the quad's width: bright head, fading tail.
#render transparent additive two_sided no_depth_write unshaded no_fog shadows_off
uniform vec4 color = vec4(1.0, 0.95, 0.82, 1.0);

#fragment
void fragment_main(inout SurfaceOut s) {
    float along = v_uv.x;
    float across = abs(v_uv.y - 0.5) * 2.0;
    float core = 1.0 - smoothstep(0.0, 0.35 + 0.5 * along, across);
    float v = core * pow(along, 1.5);
    s.albedo = mix(color.rgb, vec3(1.0), core * 0.5) * v * 1.5;
    s.alpha = clamp(v, 0.0, 1.0);
}
