# Demo gas transport network: western entry, compressor station CS1,
# regulator station for City1/City2, storage in the north-east and the
# compressor station CS2 (sub-network) feeding industry in the south-east,
# and the metering station MS1 (a plain sub-network) between Town2 and Town3.
# Coordinates in metres.
n, name=Entry_W, x=0, y=20000, H=45, gasmix=north
n, name=N_01, x=5000, y=20600, H=52
n, name=N_02, x=10000, y=21200, H=61
n, name=N_03, x=15000, y=22000, H=58
n, name=N_04, x=17800, y=22300, H=55
n, name=N_05, x=17850, y=22300, H=55
n, name=N_06, x=21000, y=22700, H=63
n, name=N_cs_suc, x=24000, y=23000, H=70
n, name=N_cs_dis, x=24300, y=23000, H=70
n, name=N_cs_out, x=24600, y=23000, H=70
n, name=N_07, x=28500, y=22600, H=74
n, name=N_08, x=32000, y=22000, H=80
n, name=N_09, x=36000, y=21000, H=77
n, name=N_10, x=40000, y=20000, H=71
n, name=N_11, x=44000, y=18500, H=66
n, name=N_12, x=48000, y=17000, H=60
n, name=N_13, x=48050, y=17000, H=60
n, name=N_E1, x=53000, y=16500, H=57
n, name=Town2, x=58000, y=16000, H=49, vis=on
n, name=N_B1, x=10400, y=16000, H=66
n, name=N_B2, x=10800, y=11000, H=71
n, name=N_B3, x=10850, y=11000, H=71
n, name=Town1, x=11200, y=8000, H=75
n, name=N_R1, x=32500, y=26000, H=84
n, name=N_R2, x=33000, y=30000, H=88
n, name=N_R3, x=33050, y=30000, H=88
n, name=N_R4, x=33100, y=30000, H=88
n, name=City1, x=34500, y=34000, H=92
n, name=N_R5, x=30000, y=32500, H=90
n, name=City2, x=27000, y=34500, H=95
n, name=Storage_NE, x=56000, y=34000, H=38, gasmix=storage, vis.layer=storage
n, name=N_S1, x=54000, y=29000, H=41
n, name=N_S2, x=53950, y=29000, H=41
n, name=N_S3, x=53900, y=29000, H=41
n, name=N_S4, x=51000, y=23000, H=47
n, name=N_C1, x=40500, y=15000, H=69
n, name=N_cs2_in, x=41000, y=12000, H=67
n, name=N_cs2_out, x=43000, y=12000, H=67
n, name=N_C2, x=47000, y=9000, H=62
n, name=Industry, x=52000, y=6000, H=55
n, name=N_C3, x=47500, y=5000, H=58
n, name=PowerPlant, x=48000, y=1500, H=54
n, name=N_L1, x=20000, y=12000, H=73
n, name=N_L2, x=20050, y=12000, H=73
n, name=N_L3, x=30000, y=13000, H=76
n, name=MS1|in, x=59500, y=16000, H=48
n, name=Town3, x=64000, y=16000, H=48
d, name=D_main, gasnode=N_cs_suc, driven=C_main, echar=P_GT25, x=24150, y=23600
d, name=D_stor, gasnode=N_S2, driven=C_stor, echar=M_EM12, x=54300, y=29600
p, name=P_T01, node1=Entry_W, node2=N_01, D=0.9, L=5440, k=0.012, vis.layer=transmission
p, name=P_T02, node1=N_01, node2=N_02, D=0.9, L=5440, k=0.012, vis.layer=transmission
p, name=P_T03, node1=N_02, node2=N_03, D=0.9, L=5470, k=0.012, vis.layer=transmission
p, name=P_T04, node1=N_03, node2=N_04, D=0.9, L=3040, k=0.012, vis.layer=transmission
v, name=V_01, node1=N_04, node2=N_05, D=0.9, state=on, vis.layer=transmission, vis.template=bigValve
p, name=P_T05, node1=N_05, node2=N_06, D=0.9, L=3430, k=0.012, vis.layer=transmission
p, name=P_T06, node1=N_06, node2=N_cs_suc, D=0.9, L=3260, k=0.012, vis.layer=transmission
c, name=C_main, node1=N_cs_suc, node2=N_cs_dis, drive=D_main, mode=po, model=free, spo=70, powermax=25, sm=800, cchar=T_RB38, echar=P_GT25, vis.layer=transmission
k, name=K_01, node1=N_cs_dis, node2=N_cs_out, cto=313.15, state=on, vis.layer=transmission
p, name=P_T07, node1=N_cs_out, node2=N_07, D=0.9, L=4230, k=0.012, vis.layer=transmission
p, name=P_T08, node1=N_07, node2=N_08, D=0.9, L=3840, k=0.012, vis.layer=transmission
p, name=P_T09, node1=N_08, node2=N_09, D=0.9, L=4450, k=0.012, vis.layer=transmission
p, name=P_T10, node1=N_09, node2=N_10, D=0.8, L=4450, k=0.012, vis.layer=transmission
p, name=P_T11, node1=N_10, node2=N_11, D=0.8, L=4610, k=0.012, vis.layer=transmission
p, name=P_T12, node1=N_11, node2=N_12, D=0.8, L=4610, k=0.012, vis.layer=transmission
s, name=S_01, node1=N_12, node2=N_13
p, name=P_E1, node1=N_13, node2=N_E1, D=0.4, L=5370, k=0.012, vis.layer=distribution
p, name=P_E2, node1=N_E1, node2=Town2, D=0.3, L=5430, k=0.012, vis.layer=distribution
p, name=P_B1, node1=N_02, node2=N_B1, D=0.4, L=5630, k=0.012, vis.layer=distribution
p, name=P_B2, node1=N_B1, node2=N_B2, D=0.4, L=5420, k=0.012, vis.layer=distribution
g, name=G_01, node1=N_B2, node2=N_B3, d=0.3, re=0.8, vis.layer=distribution
p, name=P_B3, node1=N_B3, node2=Town1, D=0.3, L=3260, k=0.012, vis.layer=distribution
p, name=P_R1, node1=N_08, node2=N_R1, D=0.6, L=4350, k=0.012, vis.layer=distribution
p, name=P_R2, node1=N_R1, node2=N_R2, D=0.6, L=4350, k=0.012, vis.layer=distribution
w, name=W_01, node1=N_R2, node2=N_R3, cvto=303.15, state=on, vis.layer=distribution
r, name=R_01, node1=N_R3, node2=N_R4, spo=25, sm=400, state=M, vis.layer=distribution
p, name=P_R3, node1=N_R4, node2=City1, D=0.6, L=4580, k=0.012, vis.layer=distribution
p, name=P_R4, node1=N_R4, node2=N_R5, D=0.5, L=4300, k=0.012, vis.layer=distribution
p, name=P_R5, node1=N_R5, node2=City2, D=0.5, L=3890, k=0.012, vis.layer=distribution
p, name=P_S1, node1=Storage_NE, node2=N_S1, D=0.7, L=5820, k=0.012, vis.layer=storage
v, name=V_S1, node1=N_S1, node2=N_S2, D=0.7, state=on, vis.layer=storage, vis.template=bigValve
f, name=F_01, node1=N_S2, node2=N_S3, vis.layer=storage
c, name=C_stor, node1=N_S2, node2=N_S3, drive=D_stor, mode=po, model=free, spo=75, powermax=1.2, sm=100, cchar=K_B12, echar=M_EM12, vis.layer=storage
p, name=P_S2, node1=N_S3, node2=N_S4, D=0.7, L=7200, k=0.012, vis.layer=storage
p, name=P_S3, node1=N_S4, node2=N_12, D=0.7, L=7240, k=0.012, vis.layer=storage
p, name=P_C1, node1=N_10, node2=N_C1, D=0.6, L=5430, k=0.012
p, name=P_C2, node1=N_C1, node2=N_cs2_in, D=0.6, L=3280, k=0.012
p, name=P_C3, node1=N_cs2_out, node2=N_C2, D=0.6, L=5400, k=0.012
p, name=P_C4, node1=N_C2, node2=Industry, D=0.4, L=6300, k=0.012
p, name=P_C5, node1=N_C2, node2=N_C3, D=0.5, L=4350, k=0.012
p, name=P_C6, node1=N_C3, node2=PowerPlant, D=0.5, L=3820, k=0.012
p, name=P_L1, node1=N_B2, node2=N_L1, D=0.4, L=9990, k=0.012
v, name=V_L1, node1=N_L1, node2=N_L2, D=0.4, state=off
p, name=P_L2, node1=N_L2, node2=N_L3, D=0.4, L=10800, k=0.012
p, name=P_L3, node1=N_L3, node2=N_C1, D=0.4, L=11540, k=0.012
p, name=P_M0, node1=Town2, node2=MS1|in, D=0.3, L=1500, k=0.012
p, name=MS1|P1, node1=MS1|in, node2=Town3, D=0.3, L=1500, k=0.012
sub, name=CS2, variant=compstation, pins=N_cs2_in;N_cs2_out, x=42000, y=12000, width=2000, rotation=0, Bez=Compressor station South
tBox, name=Info_CS1, element=C_main, x=23000, y=26000, vis.prop=(Element Info:<br/>;name;<br/>;mode), vis=auto, vis.zoom=80000;2, figure.file=:/iconsNetSymbols/svg VORN/network_symbols/c.svg, figure.width=48, figure.height=48
subBox, name=Info_CS2, subnet=CS2, x=40000, y=8500, vis.prop=(Subnet Info<br/>name:;name;<br/>main element:;main_element;<br/>;substate), vis=auto, vis.zoom=80000
