// Lit, vertex-coloured foliage that sways with the time and a global wind strength.
uniform vec4 color = vec4(1.0);
uniform float wind_strength;

#vertex
void vertex_main(inout vec3 position, inout vec3 normal) {
    float h = max(position.y, 0.0);
    position.x += sin(u_time * 2.0 + v_custom.x * 6.28) * wind_strength * h * 0.2;
}

#fragment
void fragment_main(inout SurfaceOut s) {
    s.albedo = color.rgb * v_color.rgb;
    s.roughness = 0.2;
}
