# broken topology lines: only N1, N2 and P1 survive
n, name=N1, x=0
zz, name=Z1, x=1
n, x=2
n
, name=N9
n, name=N2, a=b=c, novalue, =5, curve=f(a=1, tail=x)
p, name=P1, node1=N1, node2=N2, curve=a(1,2)
"p" , name=P1, D=0.7
