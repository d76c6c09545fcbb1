// Falling leaves: each leaf leaves its crown point on its own cycle (the instance custom value's
// fourth part is its phase), falls the crown's height (the instance's vertical scale), swings
// side to side and tumbles while the global "wind" carries it, rests a moment on the ground and
// fades. Tinted by the instance's custom colour.
#render two_sided shadows_off
uniform vec4 wind;  // global
uniform float cycle = 9.0;

#vertex
out vec3 v_leaf;  // colour
out float v_fade;
void vertex_main(inout vec3 position, inout vec3 normal) {
    mat4 m = mat4(i_m0, i_m1, i_m2, i_m3);
    vec3 crown = m[3].xyz;
    float drop = max(length(m[1].xyz), 0.01);
    float seed = i_custom.w;
    float life = fract(u_time / (cycle * (0.8 + 0.4 * seed)) + seed);
    float fall = min(life / 0.85, 1.0);  // the last part of the cycle rests on the ground
    vec2 heading = length(wind.xy) > 0.0 ? normalize(wind.xy) : vec2(1.0, 0.0);
    float swing = sin(fall * 11.0 + seed * 20.0) * 0.6 * fall;
    vec2 across = vec2(-heading.y, heading.x);
    vec2 carry = heading * fall * (1.2 + 0.8 * wind.z) + across * swing;
    float y = crown.y - drop * fall * fall * (3.0 - 2.0 * fall) + 0.03;
    vec3 at = vec3(crown.x + carry.x, max(y, 0.03), crown.z + carry.y);
    // Tumble about a turning axis; flat on the ground once it lands.
    float spin = u_time * (2.0 + 2.0 * seed) + seed * 30.0;
    vec3 a = normalize(vec3(cos(spin), 0.6, sin(spin * 0.7)));
    vec3 b = normalize(cross(a, vec3(sin(spin * 1.3), 0.2, cos(spin))));
    float landed = smoothstep(0.82, 0.86, life);
    a = normalize(mix(a, vec3(1.0, 0.0, 0.0), landed));
    b = normalize(mix(b, vec3(0.0, 0.0, 1.0), landed));
    vec3 world = at + (a * position.x + b * position.y) * 0.24;
    v_fade = smoothstep(0.0, 0.04, life) * (1.0 - smoothstep(0.94, 1.0, life));
    v_leaf = i_custom.rgb;
    position = inverse(mat3(m)) * (world - crown);
    normal = normalize(cross(a, b));
}

#fragment
in vec3 v_leaf;
in float v_fade;
void fragment_main(inout SurfaceOut s) {
    // A pointed leaf along uv y with a midrib.
    vec2 p = v_uv * 2.0 - 1.0;
    float width = 0.62 * (1.0 - p.y * p.y);
    if (abs(p.x) > width || v_fade < 0.02) discard;
    // Fading leaves thin out in a dither rather than blend.
    if (fract(sin(dot(floor(gl_FragCoord.xy), vec2(12.9898, 78.233))) * 43758.5453) > v_fade) discard;
    float rib = smoothstep(0.06, 0.0, abs(p.x));
    s.albedo = mix(v_leaf, v_leaf * 0.7, rib);
    s.roughness = 0.9;
}
