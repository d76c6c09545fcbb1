// A column of light on an open tube: brighter at its rim, rising streaks, fading toward the
// top. Blended in its own colour (lightened only by "whiten") so that a coloured beam stays
// coloured over a bright ground.
#render transparent two_sided no_depth_write unshaded no_fog shadows_off
uniform vec4 color = vec4(1.0, 0.8, 0.38, 1.0);
uniform float intensity = 1.0;
uniform float rim = 0.5;
uniform float rise = 1.0;
uniform float pulse = 0.0;
uniform float whiten = 0.0;

#fragment
void fragment_main(inout SurfaceOut s) {
    float h = 1.0 - v_uv.y;  // 0 at the foot, 1 at the top
    vec3 n = normalize(v_normal);
    vec3 to_cam = normalize(u_camera_pos - v_world_pos);
    float facing = abs(dot(n, to_cam));
    float edge = mix(1.0, 0.35 + 0.9 * pow(1.0 - facing, 1.5), clamp(rim, 0.0, 1.0));
    float streaks = 0.65 + 0.35 * sin(v_uv.x * 6.2831853 * 5.0 + sin(v_uv.x * 31.0)) * sin(h * 9.0 - u_time * rise * 3.0);
    float foot = smoothstep(0.0, 0.06, h);
    float top = 1.0 - smoothstep(0.35, 1.0, h);
    float beat = 1.0 + 0.25 * pulse * 0.5 * (1.0 + sin(u_time * 3.0 * max(pulse, 0.001)));
    float v = edge * streaks * foot * top * beat;
    float light = clamp(whiten + 0.15 * (1.0 - h) * (1.0 - rim), 0.0, 0.6);
    // Denser streaks carry a touch more white; the body of the beam keeps the colour.
    vec3 c = mix(color.rgb, vec3(1.0), light + 0.12 * smoothstep(0.8, 1.2, v));
    s.albedo = c;
    s.alpha = clamp(v * 0.72, 0.0, 0.9) * intensity;
}
