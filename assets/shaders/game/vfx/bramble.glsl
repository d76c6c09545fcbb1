// Thorns that shoot up from the ground: the vertex stage grows them with "grow" and the
// colour runs from the dark foot to a tip tinted by "color".
#render shadows_off
uniform vec4 color = vec4(0.55, 1.0, 0.4, 1.0);
uniform float grow = 1.0;

#vertex
void vertex_main(inout vec3 position, inout vec3 normal) {
    float g = clamp(grow, 0.0, 1.0);
    position.y = position.y * g - 0.05 * (1.0 - g);
    position.xz *= mix(0.6, 1.0, g);
}

#fragment
void fragment_main(inout SurfaceOut s) {
    float h = v_uv.y;
    vec3 base = v_color.rgb;
    s.albedo = mix(base, mix(base, color.rgb, 0.55), smoothstep(0.45, 1.0, h));
    s.emission = color.rgb * 0.25 * smoothstep(0.8, 1.0, h);
    s.roughness = 0.4;
}
