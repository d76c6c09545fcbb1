// The player's silhouette over everything while a boss is framed: a soft fill and a bright rim.
#render transparent no_depth_test no_depth_write unshaded no_fog shadows_off
uniform vec4 color = vec4(0.4, 0.8, 1.0, 1.0);
uniform float strength = 0.0;

#fragment
void fragment_main(inout SurfaceOut s) {
    vec3 n = normalize(v_normal);
    vec3 v = normalize(u_camera_pos - v_world_pos);
    float fres = pow(1.0 - clamp(abs(dot(n, v)), 0.0, 1.0), 2.0);
    s.albedo = mix(color.rgb, vec3(1.0), fres * 0.4);
    s.alpha = clamp(strength * (0.14 + 0.7 * fres), 0.0, 1.0);
}
