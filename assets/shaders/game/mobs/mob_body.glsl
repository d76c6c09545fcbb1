// Mob and pet bodies: vertex-painted toon surface with a soft rim. Per object: "night"
// (0..1) cools and darkens the paint and lights the eyes (texture u 1: at night, 2: always),
// "aura" with "aura_color" gives a boss its glowing rim, "dissolve" (0 whole .. 1 gone)
// eats the body away behind a hot edge.
uniform float dissolve = 0.0;
uniform float night = 0.0;
uniform float aura = 0.0;
uniform vec4 aura_color = vec4(0.7, 0.4, 1.0, 1.0);
uniform vec4 eye_night = vec4(1.0, 0.16, 0.08, 1.0);
uniform vec4 edge_color = vec4(1.0, 0.72, 0.4, 1.0);
uniform float rim_amount = 0.3;

#vertex
out vec3 v_body_pos;
void vertex_main(inout vec3 position, inout vec3 normal) {
    v_body_pos = position;
}

#fragment
in vec3 v_body_pos;

float body_hash(vec3 p) {
    p = fract(p * vec3(0.1031, 0.1030, 0.0973));
    p += dot(p, p.yxz + 33.33);
    return fract((p.x + p.y) * p.z);
}

float body_noise(vec3 p) {
    vec3 i = floor(p);
    vec3 f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    float a = mix(mix(body_hash(i), body_hash(i + vec3(1, 0, 0)), f.x),
                  mix(body_hash(i + vec3(0, 1, 0)), body_hash(i + vec3(1, 1, 0)), f.x), f.y);
    float b = mix(mix(body_hash(i + vec3(0, 0, 1)), body_hash(i + vec3(1, 0, 1)), f.x),
                  mix(body_hash(i + vec3(0, 1, 1)), body_hash(i + vec3(1, 1, 1)), f.x), f.y);
    return mix(a, b, f.z);
}

void fragment_main(inout SurfaceOut s) {
    float d = clamp(dissolve, 0.0, 1.0);
    float edge = 0.0;
    if (d > 0.0) {
        float n = body_noise(v_body_pos * 9.0) * 0.65 + body_noise(v_body_pos * 23.0) * 0.35;
        float cut = d * 1.1 - 0.05;
        if (n < cut) discard;
        edge = 1.0 - smoothstep(0.0, 0.07, n - cut);
    }
    float nt = clamp(night, 0.0, 1.0);
    vec3 paint = v_color.rgb;
    // Moonlight: cooler and a little darker.
    vec3 col = mix(paint, paint * vec3(0.72, 0.78, 1.0), nt * 0.55);
    s.albedo = col;
    s.roughness = 0.2;
    vec3 n = normalize(v_normal);
    vec3 v = normalize(u_camera_pos - v_world_pos);
    float fres = 1.0 - max(dot(n, v), 0.0);
    float rim = smoothstep(0.55, 0.85, fres) * rim_amount * 0.35;
    vec3 emission = mix(vec3(1.0), col, 0.6) * rim * (0.5 + 0.5 * u_sun_color);
    // Eyes.
    float glow = v_uv.x;
    float at_night = clamp(glow, 0.0, 1.0) * step(glow, 1.5);
    float always = step(1.5, glow);
    emission += mix(paint, eye_night.rgb, 0.75) * at_night * nt * 1.6;
    emission += paint * always * (1.1 + 0.6 * nt);
    // Boss aura: a coloured rim and a faint inner glow.
    float a = max(aura, 0.0);
    emission += aura_color.rgb * a * (smoothstep(0.35, 0.9, fres) * 0.9 + 0.08);
    emission += edge_color.rgb * edge * 2.2;
    s.emission = emission;
}
