// Kitten fur: recolours the painted fur texture. The painted texel's brightness between the
// dark and light reference colours picks between the chosen dark and light fur; the mask
// adds stripes (red), patches (green), tints the iris (blue) and keeps non-fur texels
// (alpha 0: eyes, nose, inner ears) as painted. Toon bands and a soft rim as the rest of
// the world has.
uniform sampler2D albedo_tex;
uniform sampler2D mask_tex;
uniform vec4 ref_dark = vec4(0.19, 0.19, 0.19, 1.0);
uniform vec4 ref_light = vec4(0.9, 0.88, 0.86, 1.0);
uniform vec4 ref_iris = vec4(0.75, 0.47, 0.16, 1.0);
uniform vec4 fur_dark = vec4(0.19, 0.19, 0.19, 1.0);
uniform vec4 fur_light = vec4(0.9, 0.88, 0.86, 1.0);
uniform float detail = 1.0;
uniform vec4 stripe_color = vec4(0.09, 0.09, 0.09, 1.0);
uniform float stripes = 0.0;
uniform float patches = 0.0;
uniform vec4 patch_color = vec4(0.09, 0.09, 0.09, 1.0);
uniform vec4 eye_color = vec4(0.75, 0.47, 0.16, 1.0);
uniform float eye_tint = 1.0;
uniform float band_softness = 0.2;
uniform float rim_amount = 0.3;
uniform float rim_tint_amount = 0.6;

#fragment
float fur_luma(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }

void fragment_main(inout SurfaceOut s) {
    vec3 painted = texture(albedo_tex, v_uv).rgb;
    vec4 mask = texture(mask_tex, v_uv);
    float l = fur_luma(painted);
    float ld = fur_luma(ref_dark.rgb);
    float ll = fur_luma(ref_light.rgb);
    float t = clamp((l - ld) / max(ll - ld, 0.001), 0.0, 1.0);
    vec3 fur = mix(fur_dark.rgb, fur_light.rgb, smoothstep(0.0, 1.0, t));
    // Painted shading kept by `detail`: how far the texel sits from its clean fur value.
    float expected = mix(ld, ll, t);
    float shade = clamp(l / max(expected, 0.02), 0.6, 1.3);
    fur *= mix(1.0, shade, clamp(detail, 0.0, 1.0) * 0.6);
    fur = mix(fur, stripe_color.rgb, clamp(stripes, 0.0, 1.0) * mask.r);
    fur = mix(fur, patch_color.rgb, clamp(patches, 0.0, 1.0) * smoothstep(0.2, 0.8, mask.g) * (1.0 - mask.r * 0.5));
    vec3 col = mix(painted, fur, mask.a);
    // Iris: the chosen colour, lit like the painted one.
    float li = max(fur_luma(ref_iris.rgb), 0.02);
    vec3 iris = clamp(eye_color.rgb * (l / li), 0.0, 1.0);
    col = mix(col, iris, mask.b * clamp(eye_tint, 0.0, 1.0));
    s.albedo = col;
    s.roughness = band_softness;
    vec3 n = normalize(v_normal);
    vec3 v = normalize(u_camera_pos - v_world_pos);
    float fres = 1.0 - max(dot(n, v), 0.0);
    float rim = smoothstep(0.55, 0.85, fres) * rim_amount * 0.35;
    s.emission = mix(vec3(1.0), col, rim_tint_amount) * rim * (0.5 + 0.5 * u_sun_color);
}
