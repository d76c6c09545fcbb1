// Stylised fires. Every piece is an instance of one unit square; the instance's custom data
// carries kind / 5 (glow, smoke, flames, ember, wisp, ground glow), a seed, a parameter of
// the kind and the night value. The vertex stage turns and moves each piece, the fragment
// stage draws its shape.
#render transparent two_sided no_depth_write unshaded shadows_off
uniform float smoke_fire_lit = 0.0;
uniform vec2 smoke_size = vec2(0.3, 1.0);
uniform float smoke_opacity = 0.4;
uniform float smoke_rate = 0.15;
uniform float smoke_rise = 2.5;

#vertex
out vec4 v_fire;  // life of the piece (0..1), kind, seed, parameter
void vertex_main(inout vec3 position, inout vec3 normal) {
    mat4 m = mat4(i_m0, i_m1, i_m2, i_m3);
    float kind = floor(i_custom.x * 5.0 + 0.5);
    float seed = i_custom.y;
    float sx = length(m[0].xyz);
    float sy = length(m[1].xyz);
    vec3 origin = m[3].xyz;
    vec3 right = vec3(u_view[0][0], u_view[1][0], u_view[2][0]);
    vec3 up = vec3(u_view[0][1], u_view[1][1], u_view[2][1]);
    vec3 world = vec3(0.0);
    float life = 0.0;
    if (kind > 4.5) {
        // Ground glow: flat on the ground.
        world = vec3(position.x * sx, 0.02, position.y * sx);
    } else if (kind > 1.5 && kind < 2.5 || kind > 3.5) {
        // Flames and wisps: upright, turned toward the camera about the vertical, standing on the base.
        vec3 to_cam = u_camera_pos - origin;
        to_cam.y = 0.0;
        vec3 f = length(to_cam) > 0.001 ? normalize(to_cam) : vec3(0.0, 0.0, 1.0);
        vec3 r = normalize(cross(vec3(0.0, 1.0, 0.0), f));
        float w = sx, h = sy;
        vec3 lift = vec3(0.0);
        if (kind > 3.5) {
            life = fract(u_time * (0.9 + seed * 0.6) + seed * 7.0);
            float ang = seed * 6.2831853;
            lift = vec3(cos(ang) * 0.28 * sx, life * 0.9 * sx, sin(ang) * 0.28 * sx);
            w = sx * 0.35 * (1.0 - life * 0.6);
            h = sx * 0.55 * (1.0 - life * 0.5);
        }
        world = lift + r * position.x * w + vec3(0.0, (position.y + 0.5) * h, 0.0);
    } else if (kind > 2.5) {
        // Embers: small sparks rising and drifting, each on its own cycle.
        life = fract(u_time * (0.45 + seed * 0.5) + seed * 13.0);
        float ang = seed * 40.0 + u_time * 0.7;
        vec3 drift = vec3(sin(ang) * 0.25 * life, life * 1.7, cos(ang * 1.3) * 0.25 * life) * sx;
        float size = sx * 0.07 * (1.0 - life * 0.7);
        world = drift + right * position.x * size + up * position.y * size;
    } else if (kind > 0.5) {
        // Smoke: puffs rising on their cycle, growing as they go.
        life = fract(u_time * smoke_rate + seed);
        float size = sx * mix(smoke_size.x, smoke_size.y, life);
        vec3 drift = vec3(sin(seed * 31.0 + life * 2.0) * 0.25, life * smoke_rise, cos(seed * 17.0) * 0.2) * sx;
        world = drift + right * position.x * size + up * position.y * size;
    } else {
        // Glow: a soft disc facing the camera.
        world = right * position.x * sx + up * position.y * sx;
    }
    position = inverse(mat3(m)) * world;
    normal = vec3(0.0, 1.0, 0.0);
    v_fire = vec4(life, kind, seed, i_custom.z);
}

#fragment
in vec4 v_fire;

float flame_shape(vec2 uv, float seed, float t) {
    // uv: x -1..1 across, y 0 (foot) .. 1 (tip)
    float y = uv.y;
    float sway = sin(t * 3.1 + seed * 20.0 + y * 4.0) * 0.12 * y;
    float x = uv.x + sway;
    float lick = 0.08 * sin(t * 7.3 + seed * 9.0 + y * 11.0) * y;
    float width = (0.95 - 0.2 * y) * pow(clamp(1.0 - y, 0.0, 1.0), 0.75) * (1.0 - exp(-y * 14.0)) + lick;
    float body = 1.0 - smoothstep(width - 0.12, width + 0.02, abs(x));
    // Three tongues along the top.
    float tongues = smoothstep(0.55, 1.0, y) * (0.5 + 0.5 * sin(x * 9.0 + t * 5.0 + seed * 5.0));
    return clamp(body - tongues * 0.6 * body, 0.0, 1.0);
}

void fragment_main(inout SurfaceOut s) {
    float kind = v_fire.y;
    float seed = v_fire.z;
    float param = v_fire.w;
    float life = v_fire.x;
    vec2 p = vec2(v_uv.x - 0.5, 0.5 - v_uv.y) * 2.0;  // y up
    float r = length(p);
    float t = u_time;
    float flicker = 0.85 + 0.1 * sin(t * 9.0 + seed * 6.0) + 0.05 * sin(t * 23.0 + seed * 3.0);
    vec3 col = vec3(0.0);
    float a = 0.0;
    if (kind > 4.5) {
        float g = pow(max(0.0, 1.0 - r), 2.0);
        col = vec3(1.0, 0.55, 0.2);
        a = g * 0.55 * flicker;
    } else if (kind > 3.5) {
        float f = flame_shape(vec2(p.x, v_uv.y < 0.0 ? 0.0 : 1.0 - v_uv.y), seed, t);
        col = mix(vec3(1.0, 0.45, 0.12), vec3(1.0, 0.85, 0.4), 0.5);
        a = f * (1.0 - life) * 0.85;
    } else if (kind > 2.5) {
        float g = 1.0 - smoothstep(0.0, 1.0, r);
        col = mix(vec3(1.0, 0.9, 0.55), vec3(1.0, 0.4, 0.1), life);
        a = g * (1.0 - smoothstep(0.6, 1.0, life)) * smoothstep(0.0, 0.08, life);
    } else if (kind > 1.5) {
        float y = 1.0 - v_uv.y;
        float f = flame_shape(vec2(p.x, y), seed, t);
        float core = flame_shape(vec2(p.x * 1.8, y * 1.35), seed + 0.3, t);
        vec3 outer = param > 0.25 ? vec3(1.0, 0.55, 0.14) : vec3(0.95, 0.3, 0.08);
        vec3 inner = param > 0.25 ? vec3(1.0, 0.95, 0.7) : vec3(1.0, 0.72, 0.3);
        col = mix(outer, inner, core);
        a = f * (param > 0.25 ? 0.95 : 0.9);
    } else if (kind > 0.5) {
        // A billowing cloud of a few lobes that swell and thin out as it rises, lit from
        // above, warm near the fire and grey above it.
        float lobes = 0.0;
        for (int k = 0; k < 4; ++k) {
            float fk = float(k);
            vec2 c = vec2(cos(seed * 13.0 + fk * 1.7 + life * 1.5) * 0.32, sin(seed * 7.0 + fk * 2.3) * 0.22 - 0.05);
            float rad = 0.42 + 0.14 * fract(seed * 3.7 + fk * 0.31);
            lobes = max(lobes, 1.0 - length(p - c) / rad);
        }
        float puff = smoothstep(0.0, 0.45, lobes);
        float shade = 0.72 + 0.38 * clamp(p.y * 0.6 + 0.5, 0.0, 1.0);
        vec3 grey = vec3(0.47, 0.46, 0.48) * shade;
        vec3 lit = mix(grey, vec3(1.0, 0.6, 0.3), smoke_fire_lit * (1.0 - smoothstep(0.0, 0.35, life)) * 0.6);
        col = lit;
        a = min(puff * smoke_opacity * smoothstep(0.0, 0.12, life) * (1.0 - smoothstep(0.45, 1.0, life)) * 1.7, 0.85);
    } else {
        float g = pow(max(0.0, 1.0 - r), 2.4);
        col = vec3(1.0, 0.6, 0.25);
        a = g * 0.35 * param * flicker;
    }
    s.albedo = col;
    s.alpha = clamp(a, 0.0, 1.0);
}
