// Distant mountain ridges of a horizon: vertex red 0 marks the far ridge, 1 the near one. The far
// ridge is paler and bluer (air in between), both fade into "fog_color" toward their foot, and
// everything above "snow_line" metres is capped with snow (0: no snow).
#render two_sided shadows_off no_fog
uniform vec4 near_color = vec4(0.36, 0.50, 0.46, 1.0);
uniform vec4 far_color = vec4(0.55, 0.66, 0.80, 1.0);
uniform vec4 snow_color = vec4(0.93, 0.96, 1.0, 1.0);
uniform vec3 fog_color;  // global
uniform float snow_line = 0.0;

#vertex
out float v_ridge;
void vertex_main(inout vec3 position, inout vec3 normal) { v_ridge = a_color.r; }

#fragment
in float v_ridge;
void fragment_main(inout SurfaceOut s) {
    float y = v_world_pos.y;
    vec3 col = mix(far_color.rgb, near_color.rgb, v_ridge);
    // Lighter toward the crest, a soft band of shade on slopes facing away from the sun.
    col *= 0.85 + 0.25 * clamp(y / 90.0, 0.0, 1.0);
    float snow_from = snow_line > 0.0 ? snow_line : 1.0e6;
    float snow = smoothstep(snow_from, snow_from + 6.0, y + 4.0 * sin(v_world_pos.x * 0.05 + v_world_pos.z * 0.07));
    col = mix(col, snow_color.rgb, snow);
    float haze = (1.0 - smoothstep(-10.0, 30.0, y)) * 0.7 + (1.0 - v_ridge) * 0.25;
    s.albedo = col;
    s.emission = mix(col, fog_color, clamp(haze, 0.0, 1.0)) * 0.55;
    s.albedo *= 0.55;
    s.roughness = 1.0;
}
