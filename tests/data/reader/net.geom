# small network for the reader tests
n, name=N1, x=0, y=0, H=10
n, name=N2, x=100, y=0
n, name=N3, x=200, y=0
p, name=P1, node1=N1, node2=N2, L=100, D=0.5
v, name=V1, node1=N2, node2=N3, state=on
c, name=C1, node1=N2, node2=N3, mode=po
tBox, name=B1, x=5, y=5
sub, name=S1, x=1, y=1
