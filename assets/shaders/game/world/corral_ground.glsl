// The corral's ground: trampled dirt with puddles ringed by dark mud in the middle, grass
// toward the rim, and on the plain an optional winding dirt trail toward +z. Reads the
// repeating noise texture of the global value "world_noise" at the disc's own (x, z).
uniform sampler2D world_noise;
uniform float radius = 16.5;
uniform vec4 grass = vec4(0.55, 0.68, 0.32, 1.0);
uniform float trail = 0.0;

#vertex
out vec2 v_plane;
void vertex_main(inout vec3 position, inout vec3 normal) {
    v_plane = position.xz;
}

#fragment
in vec2 v_plane;
void fragment_main(inout SurfaceOut s) {
    const vec3 dirt = vec3(0.64, 0.5, 0.35);
    const vec3 dark = vec3(0.5, 0.38, 0.27);
    const vec3 puddle = vec3(0.44, 0.52, 0.56);
    vec2 p = v_plane;
    vec4 n = texture(world_noise, p * 0.045);
    vec4 f = texture(world_noise, p * 0.23 + vec2(0.37));
    float r = length(p) / max(radius, 0.001);
    float worn = smoothstep(0.62, 0.9, r + (n.r - 0.5) * 0.45);
    vec3 ground = mix(mix(dark, dirt, f.g), grass.rgb * (0.82 + 0.36 * f.r), worn);
    if (trail > 0.5 && p.y > 0.0) {
        float wobble = sin(0.16 * p.y) * 1.6 + (n.b - 0.5) * 1.2;
        float on_trail = 1.0 - smoothstep(1.1, 1.9, abs(p.x - wobble));
        ground = mix(ground, mix(dark, dirt, f.g), on_trail);
    }
    float wet = smoothstep(0.77, 0.8, n.g) * (1.0 - worn);
    float rim = smoothstep(0.73, 0.77, n.g) * (1.0 - wet) * (1.0 - worn);
    s.albedo = mix(mix(ground, dark * 0.78, 0.7 * rim), puddle * (0.85 + 0.25 * f.b), wet);
    s.roughness = mix(1.0, 0.2, wet);
}
