n, name=N1, x=1, y=1
n, name=N2, x=2, y=1
p, name=P1, node1=N1, node2=N2, D=0.5
n, name=n1, x=9, y=9
p, name=P1, node1=N2, node2=N1, D=0.7
n, name=N3, x=3, y=3, name=N4
