// The world's sky: zenith-to-horizon gradient, ground colour below, a glow around the sun,
// the sun disc, two moons, stars and drifting clouds. The day and night cycle sets the values.
#render sky
uniform vec3 zenith_color = vec3(0.27, 0.53, 0.92);
uniform vec3 horizon_color = vec3(0.77, 0.88, 0.95);
uniform vec3 below_color = vec3(0.75, 0.86, 0.92);
uniform float glow_amount = 0.0;
uniform vec3 cloud_lit_color = vec3(1.0, 1.0, 1.0);
uniform vec3 cloud_shade_color = vec3(0.73, 0.78, 0.92);
uniform float cloud_coverage = 0.45;
uniform vec3 sun_direction = vec3(0.0, 0.894, 0.447);
uniform vec3 sun_color = vec3(1.0, 0.98, 0.9);
uniform float sun_alpha = 1.0;
uniform vec3 moon_a_direction = vec3(-0.169, 0.845, 0.507);
uniform vec3 moon_b_direction = vec3(0.1, 0.69, 0.39);
uniform float moon_alpha = 0.0;
uniform float star_alpha = 0.0;
// Mist settles on the sky: the share of the fog colour laid over it, most at the horizon.
uniform float fog_sky_affect = 0.0;
uniform vec3 fog_color;  // global

float sky_hash(vec3 p) {
    p = fract(p * vec3(0.1031, 0.1030, 0.0973));
    p += dot(p, p.yxz + 33.33);
    return fract((p.x + p.y) * p.z);
}

float sky_noise(vec2 p) {
    vec2 i = floor(p);
    vec2 f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    float a = sky_hash(vec3(i, 1.0));
    float b = sky_hash(vec3(i + vec2(1.0, 0.0), 1.0));
    float c = sky_hash(vec3(i + vec2(0.0, 1.0), 1.0));
    float d = sky_hash(vec3(i + vec2(1.0, 1.0), 1.0));
    return mix(mix(a, b, f.x), mix(c, d, f.x), f.y);
}

// 1 inside the disc of the given angular radius (as its cosine), with a soft rim.
float sky_disc(vec3 dir, vec3 toward, float cos_radius) {
    float d = dot(dir, normalize(toward));
    float rim = (1.0 - cos_radius) * 0.3;
    return smoothstep(cos_radius - rim, cos_radius + rim, d);
}

#fragment
vec4 sky_main(vec3 dir) {
    vec3 c;
    if (dir.y >= 0.0) {
        c = mix(horizon_color, zenith_color, pow(clamp(dir.y, 0.0, 1.0), 0.5));
    } else {
        c = mix(horizon_color, below_color, clamp(-dir.y * 6.0, 0.0, 1.0));
    }
    vec3 sun = normalize(sun_direction);
    float toward_sun = max(dot(dir, sun), 0.0);
    // Dusk glow: a wide warm halo, strongest near the horizon.
    c += sun_color * glow_amount * pow(toward_sun, 6.0) * (1.0 - clamp(dir.y, 0.0, 1.0)) * 0.6;
    if (dir.y > 0.0) {
        // Stars: round points in sparse cells that twinkle slowly.
        vec3 cell = floor(dir * 180.0);
        float h = sky_hash(cell);
        float point = smoothstep(0.45, 0.15, length(fract(dir * 180.0) - 0.5));
        float star = step(0.996, h) * point * (0.6 + 0.4 * sin(u_time * 1.7 + h * 60.0));
        c += vec3(star) * star_alpha * smoothstep(0.0, 0.15, dir.y);
        // Two moons, the second smaller.
        c = mix(c, vec3(0.9, 0.93, 1.0), sky_disc(dir, moon_a_direction, 0.99965) * moon_alpha);
        c = mix(c, vec3(0.95, 0.86, 0.8), sky_disc(dir, moon_b_direction, 0.99985) * moon_alpha);
        // The sun disc and a tight halo.
        c = mix(c, sun_color, sky_disc(dir, sun, 0.99966) * sun_alpha);
        c += sun_color * pow(toward_sun, 64.0) * 0.3 * sun_alpha;
        // Clouds on a plane above, drifting.
        vec2 uv = dir.xz / max(dir.y, 0.05) * 0.6 + vec2(u_time * 0.01, u_time * 0.004);
        float n = sky_noise(uv) * 0.55 + sky_noise(uv * 2.3) * 0.3 + sky_noise(uv * 5.1) * 0.15;
        float cover = smoothstep(1.0 - cloud_coverage, 1.05 - cloud_coverage * 0.6, n);
        float lit = clamp(0.5 + 0.5 * dot(dir, sun), 0.0, 1.0);
        vec3 cloud = mix(cloud_shade_color, cloud_lit_color, lit);
        c = mix(c, cloud, cover * 0.85 * smoothstep(0.02, 0.2, dir.y));
    }
    c = mix(c, fog_color, fog_sky_affect * (1.0 - 0.45 * smoothstep(0.0, 0.6, dir.y)));
    return vec4(c, 1.0);
}
