// Eats a plain body away behind a glowing edge as "progress" runs from 0 (whole) to 1 (gone),
// keeping the look of the material it replaces (colour, texture, vertex colour, roughness).
uniform vec4 albedo_color = vec4(1.0);
uniform sampler2D albedo_texture;
uniform float use_texture = 0.0;
uniform float use_vertex_color = 0.0;
uniform float roughness = 0.6;
uniform float progress = 0.0;
uniform vec4 edge_color = vec4(1.0, 0.72, 0.4, 1.0);

#vertex
out vec3 v_body_pos;
void vertex_main(inout vec3 position, inout vec3 normal) {
    v_body_pos = position;
}

#fragment
in vec3 v_body_pos;

float dissolve_hash(vec3 p) {
    p = fract(p * vec3(0.1031, 0.1030, 0.0973));
    p += dot(p, p.yxz + 33.33);
    return fract((p.x + p.y) * p.z);
}

float dissolve_noise(vec3 p) {
    vec3 i = floor(p);
    vec3 f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    float a = mix(mix(dissolve_hash(i), dissolve_hash(i + vec3(1, 0, 0)), f.x),
                  mix(dissolve_hash(i + vec3(0, 1, 0)), dissolve_hash(i + vec3(1, 1, 0)), f.x), f.y);
    float b = mix(mix(dissolve_hash(i + vec3(0, 0, 1)), dissolve_hash(i + vec3(1, 0, 1)), f.x),
                  mix(dissolve_hash(i + vec3(0, 1, 1)), dissolve_hash(i + vec3(1, 1, 1)), f.x), f.y);
    return mix(a, b, f.z);
}

void fragment_main(inout SurfaceOut s) {
    float n = dissolve_noise(v_body_pos * 9.0) * 0.65 + dissolve_noise(v_body_pos * 23.0) * 0.35;
    float cut = clamp(progress, 0.0, 1.0) * 1.1 - 0.05;
    if (n < cut) discard;
    float edge = progress > 0.0 ? 1.0 - smoothstep(0.0, 0.07, n - cut) : 0.0;
    vec4 base = albedo_color;
    if (use_vertex_color > 0.5) base *= v_color;
    if (use_texture > 0.5) base *= texture(albedo_texture, v_uv);
    s.albedo = base.rgb;
    s.roughness = roughness;
    s.emission = edge_color.rgb * edge * 2.2;
}
