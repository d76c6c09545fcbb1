// An overlay that lights the silhouette of a body (hover highlight, fury glow).
#render transparent additive no_depth_write unshaded no_fog shadows_off
uniform vec4 color = vec4(1.0, 0.85, 0.5, 1.0);
uniform float fill = 0.1;
uniform float power = 2.0;

#fragment
void fragment_main(inout SurfaceOut s) {
    vec3 n = normalize(v_normal);
    vec3 v = normalize(u_camera_pos - v_world_pos);
    float fres = pow(1.0 - clamp(abs(dot(n, v)), 0.0, 1.0), max(power, 0.1));
    float k = clamp(fres + fill, 0.0, 1.5);
    s.albedo = color.rgb * k;
    s.alpha = clamp(k, 0.0, 1.0);
}
