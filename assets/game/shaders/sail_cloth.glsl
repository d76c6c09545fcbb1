// Sail cloth: a flat triangle of cloth that bellies out with the wind ("billow", its sign the
// side it bellies to) and ripples toward its free corner ("flutter"). The surface coordinates
// run u toward the clew and v toward the head; a coloured stripe crosses the foot up to
// "stripe_height", and the cloth darkens a little toward the foot.
#render two_sided unshaded shadows_off
uniform vec4 color = vec4(1.0, 1.0, 1.0, 1.0);
uniform vec4 stripe = vec4(1.0, 0.62, 0.78, 1.0);
uniform float stripe_height = 0.0;
uniform float billow = 0.3;
uniform float flutter = 0.02;

#vertex
void vertex_main(inout vec3 position, inout vec3 normal) {
    float u = a_uv.x;
    float v = a_uv.y;
    float belly = billow * 27.0 * u * v * max(0.0, 1.0 - u - v);
    float ripple = flutter * sin(8.0 * u_time + 7.0 * v + 5.0 * u) * u;
    position.x += belly + ripple;
}

#fragment
void fragment_main(inout SurfaceOut s) {
    vec3 base = v_uv.y <= stripe_height ? stripe.rgb : color.rgb;
    s.albedo = base * (0.86 + 0.14 * v_uv.y);
    s.alpha = 1.0;
}
