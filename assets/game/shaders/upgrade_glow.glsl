// The glow of forged gear, drawn over the piece's own materials: a rim light that grows with
// the tier, a sweep of light running up the piece, and for the top tiers pulsing, flowing
// bands and sparkles.
#render transparent additive no_depth_write unshaded no_fog shadows_off
uniform vec4 glow_color = vec4(0.35, 0.75, 1.0, 1.0);
uniform float intensity = 0.3;
uniform float base_emission = 0.0;
uniform float pulse_amount = 0.0;
uniform float pulse_speed = 0.0;
uniform float flow = 0.0;
uniform float sparkle = 0.0;
uniform float rim_power = 3.0;
uniform float sweep = 0.0;

#fragment
float hash3(vec3 p) { return fract(sin(dot(p, vec3(12.9898, 78.233, 37.719))) * 43758.5453); }

void fragment_main(inout SurfaceOut s) {
    vec3 n = normalize(v_normal);
    vec3 v = normalize(u_camera_pos - v_world_pos);
    float fres = pow(1.0 - clamp(abs(dot(n, v)), 0.0, 1.0), max(rim_power, 0.1));
    float pulse = 1.0 + pulse_amount * sin(u_time * pulse_speed);
    float y = v_world_pos.y;
    float bands = flow * 0.5 * (1.0 + sin(y * 9.0 + v_world_pos.x * 3.0 - u_time * 2.5)) * (0.3 + 0.7 * fres);
    float phase = fract(u_time * 0.35);
    float sweep_y = mix(-0.2, 2.2, phase);
    float sweep_band = sweep * (1.0 - smoothstep(0.0, 0.16, abs(y - sweep_y))) * 0.8;
    vec3 cell = floor(v_world_pos * 22.0);
    float tw = hash3(cell);
    float sparkle_on = sparkle * step(0.965, tw) * pow(0.5 + 0.5 * sin(u_time * (4.0 + tw * 6.0) + tw * 40.0), 6.0);
    float k = (fres * 1.6 + 0.1 + bands * 0.35 + sweep_band + base_emission * 10.0) * intensity * pulse + sparkle_on * 1.5;
    s.albedo = mix(glow_color.rgb, vec3(1.0), clamp(sparkle_on + sweep_band * 0.3, 0.0, 1.0)) * k;
    s.alpha = clamp(k, 0.0, 1.0);
}
