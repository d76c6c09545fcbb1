// Lily pads: round leaves with a notch, floating and bobbing on the water; some carry a pink
// flower in the middle.
#render two_sided shadows_off
uniform vec4 leaf_color = vec4(0.28, 0.56, 0.24, 1.0);
uniform vec4 vein_color = vec4(0.42, 0.7, 0.3, 1.0);
uniform vec4 flower_color = vec4(1.0, 0.62, 0.8, 1.0);

float lily_hash(vec2 p) { return fract(sin(dot(p, vec2(12.9898, 78.233))) * 43758.5453); }

#vertex
out float v_seed;
void vertex_main(inout vec3 position, inout vec3 normal) {
    v_seed = lily_hash(i_m3.xz);
    position.y += sin(u_time * 0.9 + v_seed * 6.2831853) * 0.012 / max(length(i_m1.xyz), 0.001);
}

#fragment
in float v_seed;
void fragment_main(inout SurfaceOut s) {
    vec2 p = v_uv * 2.0 - 1.0;
    float d = length(p);
    float a = atan(p.y, p.x);
    float notch = abs(mod(a - v_seed * 6.2831853 + 3.14159265, 6.2831853) - 3.14159265);
    if (d > 0.95 || (notch < 0.28 && d > 0.08)) discard;
    float vein = smoothstep(0.06, 0.0, abs(sin(a * 5.0)) * d) * step(0.12, d);
    vec3 col = mix(leaf_color.rgb * (0.85 + 0.25 * d), vein_color.rgb, vein * 0.6);
    if (v_seed > 0.6 && d < 0.3) {
        float petals = 0.5 + 0.5 * cos(a * 6.0);
        col = mix(vec3(1.0, 0.85, 0.3), flower_color.rgb, smoothstep(0.08, 0.16, d * (1.2 - 0.4 * petals)));
        s.emission = col * 0.15;
    }
    s.albedo = col;
    s.normal = vec3(0.0, 1.0, 0.0);
    s.roughness = 0.7;
}
