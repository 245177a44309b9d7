cbuffer B { bool Lit; }
float4 Lit;
