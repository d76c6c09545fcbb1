// Butterflies: each flutters on its own lazy loop around its ground spot, wings beating about
// the body's line (the square's middle column is the hinge). Colour by a hash of the spot;
// they fold away as the night comes.
#render two_sided shadows_off unshaded
uniform vec4 wind;  // global
uniform float night_glow;  // global

float fly_hash(vec2 p) { return fract(sin(dot(p, vec2(12.9898, 78.233))) * 43758.5453); }

vec3 fly_path(vec3 spot, float seed, float t) {
    float a = t * (0.35 + 0.25 * seed) + seed * 40.0;
    return spot + vec3(sin(a) * 2.2 + sin(a * 2.3) * 0.6, 0.7 + 0.35 * sin(a * 1.7 + seed * 9.0) + 0.25 * seed,
                       cos(a * 0.8) * 2.2 + cos(a * 2.9) * 0.5);
}

#vertex
out vec2 v_fly;  // seed, side of the body
void vertex_main(inout vec3 position, inout vec3 normal) {
    mat4 m = mat4(i_m0, i_m1, i_m2, i_m3);
    vec3 spot = m[3].xyz;
    float seed = fly_hash(spot.xz);
    float t = u_time;
    vec3 at = fly_path(spot, seed, t);
    vec3 ahead = fly_path(spot, seed, t + 0.2) - at;
    vec3 fwd = normalize(vec3(ahead.x, 0.0, ahead.z) + vec3(0.0001));
    vec3 side = normalize(cross(vec3(0.0, 1.0, 0.0), fwd));
    float flap = sin(t * (13.0 + 4.0 * seed) + seed * 30.0) * 1.05 + 0.25;
    float sgn = position.x < 0.0 ? -1.0 : 1.0;
    float span = abs(position.x) * 2.0;
    vec3 wing = (side * sgn * cos(flap) + vec3(0.0, 1.0, 0.0) * sin(flap)) * span * 0.16;
    vec3 world = at + wing + fwd * position.y * 0.19 * (1.0 - 0.25 * span);
    v_fly = vec2(seed, sgn);
    position = inverse(mat3(m)) * (world - spot);
    normal = vec3(0.0, 1.0, 0.0);
}

#fragment
in vec2 v_fly;
void fragment_main(inout SurfaceOut s) {
    // uv x: 0..1 across both wings, y: 0 tail .. 1 head.
    vec2 w = vec2(abs(v_uv.x * 2.0 - 1.0), 1.0 - v_uv.y);
    // Two lobes a wing: a big fore wing and a smaller hind wing.
    float fore = length((w - vec2(0.55, 0.68)) / vec2(0.5, 0.36));
    float hind = length((w - vec2(0.45, 0.26)) / vec2(0.4, 0.28));
    float shape = min(fore, hind);
    if (shape > 1.0 && w.x > 0.07) discard;
    float pick = fract(v_fly.x * 7.31);
    vec3 col = pick < 0.3 ? vec3(1.0, 0.62, 0.15) : pick < 0.55 ? vec3(1.0, 0.9, 0.35)
             : pick < 0.8 ? vec3(0.98, 0.97, 0.94) : vec3(0.45, 0.62, 1.0);
    col = mix(col, vec3(0.12, 0.08, 0.06), smoothstep(0.75, 0.95, shape));  // dark wing edge
    if (w.x <= 0.07) col = vec3(0.15, 0.1, 0.08);                            // the body
    col *= 1.0 - 0.6 * clamp(night_glow, 0.0, 1.0);
    s.albedo = col;
}
