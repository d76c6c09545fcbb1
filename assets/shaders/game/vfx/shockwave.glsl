// A ring spreading over the ground; with "shards" it breaks into ice-like spikes. Blended
// in its colour with a dark leading edge, so it reads on grass, snow and dirt alike.
#render transparent two_sided no_depth_write unshaded no_fog shadows_off
uniform vec4 color = vec4(1.0, 0.8, 0.38, 1.0);
uniform float shards = 0.0;
uniform float progress = 0.0;

#fragment
void fragment_main(inout SurfaceOut s) {
    float t = clamp(progress, 0.0, 1.0);
    vec2 p = (v_uv - vec2(0.5)) * 2.0;
    float r = length(p);
    float a = atan(p.y, p.x);
    float front = 0.15 + 0.83 * (1.0 - pow(1.0 - t, 3.0));
    float width = mix(0.25, 0.06, t);
    float inside = smoothstep(front - width, front, r) * (1.0 - smoothstep(front, front + 0.03, r));
    float outline = smoothstep(front - width - 0.04, front - width * 0.5, r) * (1.0 - smoothstep(front + 0.02, front + 0.06, r));
    float wake = 0.18 * (1.0 - smoothstep(0.0, front, front - r)) * step(r, front);
    float spikes = 0.0;
    if (shards > 0.0) {
        float cell = fract(a * 18.0 / 6.2831853);
        float tri = 1.0 - abs(cell * 2.0 - 1.0);
        float len = 0.1 + 0.12 * fract(sin(floor(a * 18.0 / 6.2831853) * 12.9898) * 43758.5);
        spikes = step(r, front) * step(front - len * tri, r) * shards;
    }
    float fade = 1.0 - smoothstep(0.6, 1.0, t);
    float on = fade * step(progress, 1.0) * step(r, 1.0);
    float lit = clamp(inside + spikes * 0.8, 0.0, 1.0);
    vec3 bright = mix(color.rgb, vec3(1.0), 0.15 * inside + 0.3 * spikes);
    vec3 dark = color.rgb * 0.25;
    s.albedo = mix(mix(dark, color.rgb, wake / max(wake + outline * 0.55, 0.001)), bright, lit);
    s.alpha = clamp(max(lit, max(outline * 0.55, wake)), 0.0, 1.0) * on;
}
