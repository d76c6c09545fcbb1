// A cracked-ground decal: jagged cracks out to "reach" of the square, a dust ring, fading out.
#render transparent two_sided no_depth_write unshaded shadows_off
uniform float duration = 1.3;
uniform float reach = 0.83;
uniform float elapsed = 0.0;
uniform float seed = 0.0;

#fragment
float hash(float x) { return fract(sin(x * 91.3458 + seed * 47.13) * 47453.5453); }

void fragment_main(inout SurfaceOut s) {
    vec2 p = (v_uv - vec2(0.5)) * 2.0;
    float r = length(p) / max(reach, 0.01);
    float a = atan(p.y, p.x) + seed * 6.2831853;
    float t = elapsed / max(duration, 0.01);
    float open = 1.0 - pow(1.0 - clamp(elapsed / 0.18, 0.0, 1.0), 3.0);
    // Cracks: nine wobbling rays, thinner toward their ends.
    float n = 9.0;
    float cell = a * n / 6.2831853;
    float id = floor(cell);
    float wobble = 0.18 * sin(r * 9.0 + hash(id) * 6.28) + 0.1 * sin(r * 23.0 + hash(id + 3.0) * 6.28);
    float d = abs(fract(cell) - 0.5 - wobble * 0.5);
    float len = 0.55 + 0.45 * hash(id + 7.0);
    float crack = (1.0 - smoothstep(0.02, 0.05 + 0.04 * (1.0 - r), d)) * step(r, len * open) * step(0.12, r);
    float pit = 1.0 - smoothstep(0.1, 0.35, r);
    float ring_r = 0.2 + 1.0 * (1.0 - pow(1.0 - clamp(elapsed / 0.5, 0.0, 1.0), 2.0));
    float ring = (1.0 - smoothstep(0.0, 0.12, abs(r - ring_r))) * (1.0 - clamp(elapsed / 0.6, 0.0, 1.0));
    float fade = 1.0 - smoothstep(0.55, 1.0, t);
    vec3 earth = vec3(0.2, 0.14, 0.09);
    vec3 dust = vec3(0.86, 0.76, 0.58);
    float dark = max(crack, pit * 0.7) * step(r, 1.0);
    s.albedo = mix(earth, dust, ring * (1.0 - dark));
    s.alpha = clamp(max(dark * 0.85, ring * 0.55), 0.0, 1.0) * fade * open;
}
