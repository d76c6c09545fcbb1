// Still pond water: deep in the middle, lighter toward the shore band (first texture
// coordinate: 0 inside, 1 at the shore), small moving ripples, the sky's fog colour in the
// reflection at a glancing view, a pale rim of foam at the edge, darker and bluer at night.
#render two_sided shadows_off
uniform vec4 deep_color = vec4(0.1, 0.33, 0.52, 1.0);
uniform vec4 shallow_color = vec4(0.3, 0.62, 0.72, 1.0);
uniform vec3 fog_color;  // global
uniform vec4 wind;  // global
uniform float rain;  // global
uniform float night_glow;  // global

#fragment
void fragment_main(inout SurfaceOut s) {
    float shore = clamp(v_uv.x, 0.0, 1.0);
    vec2 p = v_world_pos.xz;
    float t = u_time;
    float k = 0.35 + 0.2 * wind.z + 0.6 * rain;
    vec2 ripple = vec2(sin(p.x * 1.7 + t * 1.3) + sin(p.y * 2.3 - t * 0.9 + p.x * 0.4),
                       cos(p.y * 1.9 + t * 1.1) + sin(p.x * 2.1 + p.y * 0.7 + t * 1.6)) * 0.06 * k;
    // Rain rings: quick sparkles on a fine grid of cells.
    vec2 cell = floor(p * 2.0);
    float h = fract(sin(dot(cell, vec2(12.9898, 78.233))) * 43758.5453);
    float ring = fract(t * 0.9 + h * 7.0);
    float drops = rain * step(0.6, h) * (1.0 - ring) * smoothstep(0.05, 0.0, abs(length(fract(p * 2.0) - 0.5) - ring * 0.45));
    vec3 n = normalize(vec3(ripple.x, 1.0, ripple.y));
    vec3 view = normalize(u_camera_pos - v_world_pos);
    float fres = pow(1.0 - max(dot(n, view), 0.0), 3.0);
    vec3 col = mix(deep_color.rgb, shallow_color.rgb, smoothstep(0.0, 1.0, shore));
    col = mix(col, fog_color, 0.35 + 0.45 * fres);
    float foam = smoothstep(0.93, 0.99, shore);
    col = mix(col, vec3(0.9, 0.95, 0.97), foam * 0.6) + vec3(drops * 0.35);
    float glow = clamp(night_glow, 0.0, 1.0);
    col = mix(col, col * vec3(0.55, 0.65, 0.95), glow);
    s.albedo = col;
    // Moonlit sheen: the night sky in the water.
    s.emission = glow * (vec3(0.03, 0.07, 0.16) + fres * vec3(0.05, 0.08, 0.14));
    s.normal = n;
    s.roughness = 0.12;
    s.metallic = 0.0;
}
