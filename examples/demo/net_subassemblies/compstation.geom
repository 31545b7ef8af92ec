# Template of a compressor station with two parallel units, inlet and outlet
# valves, an after-cooler and a bypass. IN and OUT are its pins.
sub, name=SUB, pins=IN;OUT, refEle=pdiff@SUB;dp@C_A;dp@C_B, state.default=on, width=100, rotation=0, x=50, y=0
n, name=IN, x=0, y=0
n, name=OUT, x=100, y=0
n, name=H1, x=15, y=0
n, name=A1, x=35, y=15
n, name=A2, x=55, y=15
n, name=B1, x=35, y=-15
n, name=B2, x=55, y=-15
n, name=H2, x=70, y=0
n, name=H3, x=85, y=0
d, name=DA, gasnode=A1, driven=C_A, echar=E_GE16, x=45, y=30
d, name=DB, gasnode=B1, driven=C_B, echar=S_ST15, x=45, y=-30
v, name=V_in, node1=IN, node2=H1, D=0.6, state=on
s, name=S_a1, node1=H1, node2=A1
c, name=C_A, node1=A1, node2=A2, drive=DA, mode=po, model=free, spo=72, powermax=15, sm=400, cchar=T_RF24, echar=E_GE16
s, name=S_a2, node1=A2, node2=H2
s, name=S_b1, node1=H1, node2=B1
c, name=C_B, node1=B1, node2=B2, drive=DB, mode=po, model=free, spo=72, powermax=15, sm=400, cchar=T_RF24, echar=S_ST15
s, name=S_b2, node1=B2, node2=H2
k, name=K_out, node1=H2, node2=H3, cto=313.15, state=on
v, name=V_out, node1=H3, node2=OUT, D=0.6, state=on
v, name=V_byp, node1=IN, node2=OUT, D=0.6, state=off
