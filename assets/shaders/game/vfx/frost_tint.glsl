// An overlay that tints a body toward a colour, with a brighter rim (frozen mobs, boss sheen).
#render transparent no_depth_write unshaded no_fog shadows_off
uniform vec4 color = vec4(0.5, 0.85, 1.0, 1.0);
uniform vec4 rim_color = vec4(0.9, 0.97, 1.0, 1.0);
uniform float amount = 0.5;

#fragment
void fragment_main(inout SurfaceOut s) {
    vec3 n = normalize(v_normal);
    vec3 v = normalize(u_camera_pos - v_world_pos);
    float fres = pow(1.0 - clamp(abs(dot(n, v)), 0.0, 1.0), 2.5);
    s.albedo = mix(color.rgb, rim_color.rgb, fres);
    s.alpha = clamp(amount * (0.55 + 0.45 * fres), 0.0, 1.0);
}
